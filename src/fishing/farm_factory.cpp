/*
 * Hands out scene objects from pools kept by template name and takes them back, working on a
 * single process-wide State. Bind has to name the scene first: requests for pooled objects reach
 * GetObjectPool, which makes the idle root in that scene and throws if there is none. A returned
 * object finds its pool by its own name, so an object taken from here must keep that name. The
 * component on the root calls Forget when the root dies, which ends the binding until the next
 * Bind.
 */
#include "fishing/farm_factory.h"

#include "fishing/bullets/bullet_script.h"
#include "fishing/farms/farm_script.h"
#include "fishing/fishes/fish_script.h"
#include "fishing/guns/gun_script.h"
#include "platform/engine/world.h"
#include "platform/log/logger.h"

namespace Game {

// Lives on the root object; when the scene takes the root away, the factory
// forgets the scene and its pools.
class FarmFactoryRoot : public gh::Component {
 public:
  // Passes its own world, so a root that dies after another scene was bound leaves the new scene's
  // pools alone.
  void OnDestroy() override { FarmFactory::Forget(world()); }
};

namespace {

const gh::Logger& FarmFactoryLog() {
  static const gh::Logger log("Game");
  return log;
}

}  // namespace

FarmFactory::State& FarmFactory::S() {
  static State state;
  return state;
}

void FarmFactory::Bind(gh::World& world) {
  State& s = S();
  // Binding the same scene again keeps its root and idle objects, so prepared pools survive a
  // repeated call.
  if (s.world == &world) return;
  s.pools.clear();
  s.root.Reset();
  s.world = &world;
}

gh::World* FarmFactory::BoundWorld() {
  return S().world;
}

void FarmFactory::Forget(gh::World& world) {
  State& s = S();
  if (s.world != &world) return;
  s.pools.clear();
  s.root.Reset();
  s.world = nullptr;
}

gh::Transform& FarmFactory::Transform() {
  State& s = S();
  // A root whose destruction is already requested counts as gone, or idle objects would be parked
  // under a parent about to disappear.
  if (gh::GameObject* root = s.root.Get(); root && !root->destroyRequested())
    return root->transform();
  if (!s.world) throw std::logic_error("FarmFactory is not bound to a scene");
  gh::GameObject& root = s.world->CreateGameObject("FarmFactoryPool");
  root.AddComponent<FarmFactoryRoot>();
  s.root = root;
  s.pools.clear();  // pools of a root that is gone hold nothing any more
  return root.transform();
}

GameObjectPool& FarmFactory::GetObjectPool(const std::string& name, int maxSize) {
  // The root comes before the lookup: making a new root clears the pool map, which would
  // invalidate an iterator found earlier.
  gh::Transform& root = Transform();
  State& s = S();
  auto it = s.pools.find(name);
  // maxSize counts only here. A name first asked for as an effect keeps its limit of 50 even if a
  // later request passes 20.
  if (it == s.pools.end())
    it = s.pools.emplace(name, std::make_unique<GameObjectPool>(name, root, maxSize)).first;
  return *it->second;
}

GameObjectPool* FarmFactory::FindPool(const std::string& name) {
  State& s = S();
  auto it = s.pools.find(name);
  return it == s.pools.end() ? nullptr : it->second.get();
}

void FarmFactory::ReturnGameObject(gh::GameObject* object) {
  // An object waiting for destruction must not enter a pool, where it could be handed out again.
  if (!object || object->destroyRequested()) return;
  State& s = S();
  gh::GameObject* root = s.root.Get();
  if (root && object->transform().parent() == &root->transform()) return;  // already idle
  // A disabled factory, a missing root and an unknown name all fall through to destruction below.
  if (s.enable && root)
    if (GameObjectPool* pool = FindPool(object->name())) {
      pool->Put(*object);
      return;
    }
  object->SetActive(false);
  object->world().Destroy(*object);
}

// Affects returns only. While disabled, requests still draw on the pools, but what comes back is
// destroyed.
void FarmFactory::SetEnable(bool enable) {
  S().enable = enable;
}
bool FarmFactory::IsEnabled() {
  return S().enable;
}

// Passes the same limit as CreateFish, so the pool gets the same size whichever of the two runs
// first.
void FarmFactory::PrepareFish(const std::string& prefabName, int amount) {
  GetObjectPool(prefabName, FishLimit).Prepare(amount);
}
void FarmFactory::PrepareBullet(const std::string& prefabName, int amount) {
  GetObjectPool(prefabName, BulletLimit).Prepare(amount);
}
void FarmFactory::PrepareGun(const std::string& prefabName, int amount) {
  GetObjectPool(prefabName, GunLimit).Prepare(amount);
}

FarmScript* FarmFactory::CreateFarm(const std::string& prefabName, gh::lua::TableRef luaPeer) {
  State& s = S();
  if (!s.world) throw std::logic_error("FarmFactory is not bound to a scene");
  gh::GameObject& farm = s.world->Instantiate(prefabName);
  farm.transform().SetPosition(gh::Vec3(0));
  farm.transform().SetRotation(gh::math::kIdentity);
  auto* script = farm.GetComponent<FarmScript>();
  if (!script) {
    FarmFactoryLog().Error("Template {0} has no FarmScript", prefabName);
    s.world->Destroy(farm);  // no farm, no copy left in the scene
    return nullptr;
  }
  script->SetLuaPeer(std::move(luaPeer));
  return script;
}

// The class names templates and scripts know, for messages.
template <class T>
constexpr const char* kScriptClassName = nullptr;
template <>
constexpr const char* kScriptClassName<FishScript> = "FishScript";
template <>
constexpr const char* kScriptClassName<BulletScript> = "BulletScript";
template <>
constexpr const char* kScriptClassName<GunScript> = "GunScript";

template <class T>
T* FarmFactory::Take(const std::string& prefabName, int limit, gh::lua::TableRef luaPeer) {
  // A class without a name specialisation above stops the build here instead of putting a null
  // string into the log message.
  static_assert(kScriptClassName<T> != nullptr);
  gh::GameObject& object = GetObjectPool(prefabName, limit).Get();
  auto* script = object.GetComponent<T>();
  if (!script) {
    FarmFactoryLog().Error("Template {0} has no {1}", prefabName, kScriptClassName<T>);
    // The object goes back by its name, so a failed request leaves no stray copy in the scene.
    ReturnGameObject(&object);
    return nullptr;
  }
  script->SetLuaPeer(std::move(luaPeer));
  return script;
}

FishScript* FarmFactory::CreateFish(const std::string& prefabName, gh::lua::TableRef luaPeer) {
  return Take<FishScript>(prefabName, FishLimit, std::move(luaPeer));
}
BulletScript* FarmFactory::CreateBullet(const std::string& prefabName, gh::lua::TableRef luaPeer) {
  return Take<BulletScript>(prefabName, BulletLimit, std::move(luaPeer));
}
GunScript* FarmFactory::CreateGun(const std::string& prefabName, gh::lua::TableRef luaPeer) {
  return Take<GunScript>(prefabName, GunLimit, std::move(luaPeer));
}

// The caller still has to set parent and position and then activate the object, as
// FarmScript::ShowEffect does for effects.
gh::Transform& FarmFactory::CreateMask(const std::string& prefabName) {
  return GetObjectPool(prefabName, MaskLimit).Get().transform();
}
gh::Transform& FarmFactory::CreateFishModel(const std::string& prefabName) {
  return GetObjectPool(prefabName, FishModelLimit).Get().transform();
}
gh::Transform& FarmFactory::CreateBottom(const std::string& prefabName) {
  return GetObjectPool(prefabName, BottomLimit).Get().transform();
}
gh::Transform& FarmFactory::CreateEffect(const std::string& prefabName) {
  return GetObjectPool(prefabName, EffectLimit).Get().transform();
}

void FarmFactory::ClearAll() {
  for (auto& [name, pool] : S().pools) pool->Clear();
}

void FarmFactory::Return(gh::Component* script) {
  if (script) ReturnGameObject(&script->gameObject());
}

}  // namespace Game
