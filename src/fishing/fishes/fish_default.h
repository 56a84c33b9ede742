#pragma once
// Implementations of a fish's hooks. FishDefault tells the Lua peer and
// places the fish in depth by its z-order; Fish2D orders its sprites instead
// and can carry icons; Fish3D45 tilts the fish by 45 degrees. A template
// picks one by its DelegateTypeName ("Game.Fishes.Fish2D").
#include <string>
#include <vector>

#include "fishing/paths/fish_path.h"
#include "scripting/lua_callable.h"

namespace Game {

class FishScript;
class BulletScript;

// Hooks of a fish, answered by its implementation object.
class IFish : public ILuaCallable {
 public:
  virtual void SetZOrder(int zOrder) = 0;
  virtual void SetIcon(const std::string& childName, const std::string& prefabName, int zOrder) = 0;
  virtual void OnSetUp() = 0;
  virtual void OnRemove() = 0;
  virtual void OnLock() = 0;
  virtual void OnUnlock(bool outofscreen) = 0;
  virtual void OnHit(BulletScript* bullet) = 0;
  virtual void OnDead() = 0;
  // Moves to the next segment; false when the path is over.
  virtual bool NextPathIndex(const FishPathArray& paths, int& pathIndex) = 0;
};

namespace Fishes {

class FishDefault : public IFish {
 public:
  void SetScript(InjectableScript* script) override;
  std::vector<std::string> LuaFunctionNames() const override;

  // World depth MaxZ - z / ZRate, keeping x and y.
  void SetZOrder(int zOrder) override;
  void SetIcon(const std::string& childName, const std::string& prefabName, int zOrder) override;
  void OnSetUp() override;
  void OnRemove() override;
  void OnLock() override;
  void OnUnlock(bool outofscreen) override;
  void OnHit(BulletScript* bullet) override;
  void OnDead() override;
  bool NextPathIndex(const FishPathArray& paths, int& pathIndex) override;

 protected:
  FishScript* script = nullptr;
};

class Fish2D : public FishDefault {
 public:
  // Sprite sorting order z * 10 (plus each sprite's addition).
  void SetZOrder(int zOrder) override;
  void SetIcon(const std::string& childName, const std::string& prefabName, int zOrder) override;
  // Faces the main camera.
  void OnSetUp() override;
};

class Fish3D45 : public FishDefault {
 public:
  // Tilted by 45 degrees about x.
  void OnSetUp() override;
};

// Registers the implementations under their full names.
void RegisterFishDelegates();

}  // namespace Fishes
}  // namespace Game
