/*
 * Keeps the list of loaded scenes and changes it from routines spread over frames. LoadSceneAsync
 * and UnloadSceneAsync check the request and hand back an operation at once; RunLoad and RunUnload
 * do the work kFrames later, report progress and complete that operation. Since other requests may
 * finish in between, a pending unload holds a handle, not a name or pointer, and looks its scene
 * up again.
 */
#include "platform/engine/scene_manager.h"

#include <algorithm>

#include "platform/engine/world.h"
#include "platform/render/scene_singleton.h"

namespace gh {

SceneManager& SceneManager::Of(World& world) {
  return SceneSingletonOf<SceneManager>(world, "SceneManager");
}

void SceneManager::Awake() {
  ClaimSceneSingleton(*this);
  if (loaded_.empty()) {
    // Handles count from 1, so 0 is left to mean no active scene.
    loaded_.push_back({{nextHandle_++, kInitialScene}, {}});
    active_ = loaded_.front().info.handle;
  }
}

void SceneManager::OnDestroy() {
  ReleaseSceneSingleton(*this);
}

bool SceneManager::Exists(std::string_view name) const {
  return world().templates().Contains(name) || name == kEmptyScene;
}

AsyncOperationPtr SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  if (name.empty() || !Exists(name)) {
    logger_.Error("Scene '{0}' couldn't be loaded: the patch has no scene of that name", name);
    return nullptr;
  }
  auto operation = std::make_shared<AsyncOperation>();
  StartRoutine(RunLoad(std::string(name), mode, operation));
  return operation;
}

AsyncOperationPtr SceneManager::UnloadSceneAsync(std::string_view name) {
  const Loaded* scene = Find(name);
  if (!scene || loaded_.size() < 2) return nullptr;
  auto operation = std::make_shared<AsyncOperation>();
  StartRoutine(RunUnload(scene->info.handle, operation));
  return operation;
}

Routine SceneManager::RunLoad(std::string name, LoadSceneMode mode, AsyncOperationPtr operation) {
  for (int frame = 1; frame < kFrames; ++frame) {
    co_await NextFrame{};
    // With kFrames at 2 this runs once and reports 0.45; the work follows one frame later.
    operation->SetProgress(0.9f * frame / kFrames);
  }
  co_await NextFrame{};
  if (mode == LoadSceneMode::Single) {
    for (Loaded& scene : loaded_) DestroyRoots(scene);
    loaded_.clear();
  }
  Loaded scene{{nextHandle_++, name}, {}};
  if (world().templates().Contains(name)) {
    try {
      scene.roots.emplace_back(world().Instantiate(name));
    } catch (const std::exception& e) {
      // A failed template is only logged: the scene is still listed, without roots, and the
      // operation completes, so whoever waits for it is not left hanging.
      logger_.Error("Scene '{0}' couldn't be loaded: {1}", name, e.what());
    }
  }
  loaded_.push_back(std::move(scene));
  // An additive load leaves the active scene alone unless the list was empty before it.
  if (mode == LoadSceneMode::Single || loaded_.size() == 1) active_ = loaded_.back().info.handle;
  operation->Complete();
}

Routine SceneManager::RunUnload(int handle, AsyncOperationPtr operation) {
  for (int frame = 1; frame < kFrames; ++frame) {
    co_await NextFrame{};
    operation->SetProgress(static_cast<float>(frame) / kFrames);
  }
  co_await NextFrame{};
  // The scene may have gone since the request, for instance through a single-mode load; then only
  // the operation is completed.
  auto it = std::find_if(loaded_.begin(), loaded_.end(),
                         [handle](const Loaded& s) { return s.info.handle == handle; });
  if (it != loaded_.end()) {
    DestroyRoots(*it);
    loaded_.erase(it);
    // The oldest scene left takes over. The list can be empty, as two unloads requested while two
    // scenes were loaded both pass the earlier check; 0 then means none.
    if (active_ == handle) active_ = loaded_.empty() ? 0 : loaded_.front().info.handle;
  }
  operation->Complete();
}

void SceneManager::DestroyRoots(Loaded& scene) {
  for (auto& root : scene.roots)
    if (GameObject* object = root.Get()) world().Destroy(*object);
  scene.roots.clear();
}

SceneManager::Loaded* SceneManager::Find(std::string_view name) {
  // Names may repeat, as the same scene can be loaded additively twice; the one loaded first wins.
  for (Loaded& scene : loaded_)
    if (scene.info.name == name) return &scene;
  return nullptr;
}

const SceneManager::Loaded* SceneManager::Find(std::string_view name) const {
  return const_cast<SceneManager*>(this)->Find(name);
}

SceneInfo SceneManager::GetActiveScene() const {
  for (const Loaded& scene : loaded_)
    if (scene.info.handle == active_) return scene.info;
  return {};
}

bool SceneManager::SetActiveScene(std::string_view name) {
  const Loaded* scene = Find(name);
  if (!scene) return false;
  active_ = scene->info.handle;
  return true;
}

SceneInfo SceneManager::GetSceneAt(int index) const {
  if (index < 0 || index >= sceneCount()) return {};
  return loaded_[static_cast<size_t>(index)].info;
}

std::vector<GameObject*> SceneManager::GetRootGameObjects(std::string_view name) const {
  std::vector<GameObject*> out;
  if (const Loaded* scene = Find(name))
    for (const auto& root : scene->roots)
      if (GameObject* object = root.Get()) out.push_back(object);
  return out;
}

}  // namespace gh
