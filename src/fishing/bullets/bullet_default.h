#pragma once
// Implementations of a bullet's hooks: BulletDefault asks the Lua peer,
// Bullet2D also turns the bullet to face the main camera when it starts.
#include <string>
#include <vector>

#include "scripting/lua_callable.h"

namespace Game {

class BulletScript;
class FishScript;

// Hooks of a bullet, answered by its implementation object.
class IBullet : public ILuaCallable {
 public:
  virtual void OnSetUp() = 0;
  virtual void OnUpdate() = 0;
  virtual void OnRemove() = 0;
  virtual void OnCollisionBound(const std::string& boundName) = 0;
  // True when the fish is hit.
  virtual bool OnTriggerFish(FishScript* fishScript) = 0;
};

namespace Bullets {

class BulletDefault : public IBullet {
 public:
  void SetScript(InjectableScript* script) override;
  std::vector<std::string> LuaFunctionNames() const override;

  void OnSetUp() override;
  void OnUpdate() override {}
  void OnRemove() override;
  // A bounce the peer answers true to removes the bullet in the next frame.
  void OnCollisionBound(const std::string& boundName) override;
  bool OnTriggerFish(FishScript* fishScript) override;

 protected:
  BulletScript* script = nullptr;
};

class Bullet2D : public BulletDefault {
 public:
  void OnSetUp() override;
};

void RegisterBulletDelegates();

}  // namespace Bullets
}  // namespace Game
