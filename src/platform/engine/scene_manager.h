#pragma once
// Scenes: named sets of root objects. A scene is a template of the patch
// (the template of the scene's name); loading it instantiates that template
// as the scene's root, unloading destroys what it instantiated. "Empty" is
// always loadable (a scene with no objects) unless the patch has a template
// of that name.
//
// The world starts with the scene "Main" loaded and active: the host's own
// objects, which no scene operation destroys (as if kept across loads).
// Objects made outside scene operations (by scripts or host code) belong to
// no scene and stay until they are destroyed.
//
// Loads and unloads are asynchronous: they finish on a later frame and tell
// their operation. A single-mode load replaces every loaded scene; an unload
// of the last loaded scene is refused (no operation).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/async_operation.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/log/logger.h"

namespace gh {

class GameObject;
class World;

enum class LoadSceneMode { Single = 0, Additive = 1 };

struct SceneInfo {
  int handle = 0;
  std::string name;
};

class SceneManager : public Behaviour {
 public:
  static constexpr const char* kInitialScene = "Main";
  static constexpr const char* kEmptyScene = "Empty";
  // Frames a load or unload takes to finish.
  static constexpr int kFrames = 2;

  // The world's scene manager, made on first use.
  static SceneManager& Of(World& world);

  // Null (and an error logged) when there is no scene of that name.
  AsyncOperationPtr LoadSceneAsync(std::string_view name,
                                   LoadSceneMode mode = LoadSceneMode::Single);
  // Null when the scene is not loaded or is the only loaded one.
  AsyncOperationPtr UnloadSceneAsync(std::string_view name);

  bool Exists(std::string_view name) const;
  // The active scene; handle 0 and no name when none is loaded.
  SceneInfo GetActiveScene() const;
  bool SetActiveScene(std::string_view name);
  int sceneCount() const { return static_cast<int>(loaded_.size()); }
  SceneInfo GetSceneAt(int index) const;
  // The root objects a loaded scene instantiated (empty for "Main").
  std::vector<GameObject*> GetRootGameObjects(std::string_view name) const;

  void Awake() override;
  void OnDestroy() override;

 private:
  struct Loaded {
    SceneInfo info;
    std::vector<ObjectRef<GameObject>> roots;
  };
  Routine RunLoad(std::string name, LoadSceneMode mode, AsyncOperationPtr operation);
  Routine RunUnload(int handle, AsyncOperationPtr operation);
  Loaded* Find(std::string_view name);
  const Loaded* Find(std::string_view name) const;
  void DestroyRoots(Loaded& scene);

  std::vector<Loaded> loaded_;
  int active_ = 0;  // handle of the active scene
  int nextHandle_ = 1;
  Logger logger_{"Scene"};
};

}  // namespace gh
