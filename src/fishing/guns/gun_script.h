#pragma once
// A gun on a seat. It tells its Lua peer when it is set up, removed and (for
// Gun2D) fired, and computes the muzzle point; it does not turn itself.
#include <string>
#include <vector>

#include "platform/engine/animation.h"
#include "platform/math/math.h"
#include "scripting/injectable_script.h"

namespace Game {

class GunScript;

class IGun : public ILuaCallable {
 public:
  virtual void OnSetUp() = 0;
  virtual void OnRemove() = 0;
  // The muzzle point for a shot `rotation` degrees from +x.
  virtual gh::Vec2 OnShoot(float fireRadius, float rotation) = 0;
};

namespace Guns {

class GunDefault : public IGun {
 public:
  void SetScript(InjectableScript* script) override;
  std::vector<std::string> LuaFunctionNames() const override;
  void OnSetUp() override;
  void OnRemove() override;
  gh::Vec2 OnShoot(float fireRadius, float rotation) override;

 protected:
  GunScript* script = nullptr;
};

// Tells the peer "OnShoot" with the rotation before computing the muzzle.
class Gun2D : public GunDefault {
 public:
  std::vector<std::string> LuaFunctionNames() const override;
  gh::Vec2 OnShoot(float fireRadius, float rotation) override;
};

void RegisterGunDelegates();

}  // namespace Guns

class GunScript : public InjectableScriptOf<IGun, Guns::GunDefault> {
 public:
  GunScript() : InjectableScriptOf("GunScript") {}
  // Hooks take the gun itself as their first argument.
  void PushLuaSelf(lua_State* L) const override { PushSelfObject(L); }

  // The gun model's animation component (played by the scripts, not the host).
  gh::Animation* Animation = nullptr;
  // Distance of the muzzle from the gun's centre at world scale 1.
  float FireRadius = 0;

  gh::Vec2 OnShootInternal(float rotation);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Game
