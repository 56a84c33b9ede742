#pragma once
// Every pooled object of the fish scene (fish, bullets, guns, lock marks,
// icon models, bottom pictures, effects) is taken from here and given back
// here by template name. One pool per template name, made on the first
// request with the limit of that request's kind; later requests of any kind
// reuse it. Idle objects wait, inactive, under the root object
// "FarmFactoryPool", which lives as long as the scene.
//
// The factory is process-wide, as the scripts see it; it works in the scene
// it was bound to (Bind), and forgets that scene when its root goes away.
#include <map>
#include <memory>
#include <string>

#include "fishing/game_object_pool.h"
#include "platform/engine/game_object.h"
#include "platform/lua/ref.h"

namespace gh {
class World;
}

namespace Game {

class FarmScript;
class FishScript;
class BulletScript;
class GunScript;

class FarmFactory {
 public:
  // Idle objects each pool kind keeps.
  static constexpr int FishLimit = 20;
  static constexpr int BulletLimit = 100;
  static constexpr int GunLimit = 4;
  static constexpr int MaskLimit = 4;
  static constexpr int FishModelLimit = 10;
  static constexpr int BottomLimit = 1;
  static constexpr int EffectLimit = 50;

  // The scene the factory makes objects in. Binding another scene drops the
  // pools of the previous one.
  static void Bind(gh::World& world);
  static gh::World* BoundWorld();

  // The root of idle objects, made when missing.
  static gh::Transform& Transform();
  static GameObjectPool& GetObjectPool(const std::string& name, int maxSize);
  // Null when no pool of that name exists.
  static GameObjectPool* FindPool(const std::string& name);

  // Back to the pool of its name (or destroyed: full pool, no pool, factory
  // disabled). Null and idle objects are ignored.
  static void ReturnGameObject(gh::GameObject* object);
  static void SetEnable(bool enable);
  static bool IsEnabled();

  static void PrepareFish(const std::string& prefabName, int amount);
  static void PrepareBullet(const std::string& prefabName, int amount);
  static void PrepareGun(const std::string& prefabName, int amount);

  // A new copy of the farm template at the origin (not pooled), peer attached.
  static FarmScript* CreateFarm(const std::string& prefabName, gh::lua::TableRef luaPeer = {});
  // An object of the pool of that name with its peer attached: inactive,
  // without parent. Null (logged) when the template lacks the behaviour.
  static FishScript* CreateFish(const std::string& prefabName, gh::lua::TableRef luaPeer = {});
  static BulletScript* CreateBullet(const std::string& prefabName, gh::lua::TableRef luaPeer = {});
  static GunScript* CreateGun(const std::string& prefabName, gh::lua::TableRef luaPeer = {});
  // Transforms of pooled objects: inactive, without parent.
  static gh::Transform& CreateMask(const std::string& prefabName);
  static gh::Transform& CreateFishModel(const std::string& prefabName);
  static gh::Transform& CreateBottom(const std::string& prefabName);
  static gh::Transform& CreateEffect(const std::string& prefabName);

  // Destroys every idle object; the pools stay.
  static void ClearAll();
  static void Return(gh::Component* script);

 private:
  friend class FarmFactoryRoot;
  struct State {
    gh::World* world = nullptr;
    gh::ObjectRef<gh::GameObject> root;
    std::map<std::string, std::unique_ptr<GameObjectPool>, std::less<>> pools;
    bool enable = true;
  };
  static State& S();
  static void Forget(gh::World& world);
  template <class T>
  static T* Take(const std::string& prefabName, int limit, gh::lua::TableRef luaPeer);
};

}  // namespace Game
