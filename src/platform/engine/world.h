#pragma once
// The scene: it owns every game object, the clock and the frame loop.
//
// One Tick(dt) runs, in order: Start of behaviours not yet started; fixed
// steps (accumulated game time, FixedUpdate of behaviours then every
// registered simulation); Update; routines; tweens; LateUpdate; destruction of
// objects marked during the frame.
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/game_object.h"
#include "platform/engine/layers.h"
#include "platform/engine/routine.h"
#include "platform/engine/template_library.h"
#include "platform/engine/time.h"
#include "platform/tween/tween_manager.h"

namespace gh {

// A physics world stepped after each FixedUpdate pass (unless its owner steps it itself).
class Simulation {
 public:
  virtual ~Simulation() = default;
  virtual void Simulate(float dt) = 0;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  GameObject& CreateGameObject(std::string name = "GameObject", Transform* parent = nullptr);
  // Instantiates the template of that name (TemplateError on bad input).
  GameObject& Instantiate(std::string_view templateName, Transform* parent = nullptr);

  // Marks for destruction at the end of the frame (after `delay` seconds of game time).
  void Destroy(GameObject& object, float delay = 0);
  void Destroy(Component& component);
  void DestroyImmediate(GameObject& object);
  void DestroyImmediate(Component& component);

  // First active object with that name, or a "a/b/c" path from a root.
  GameObject* Find(std::string_view nameOrPath) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType() const {
    for (const auto& o : objects_)
      if (o->activeInHierarchy())
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  size_t ObjectCount() const { return objects_.size(); }
  // Calls f(GameObject&) for every object of the scene, in no set order:
  // for viewers that walk the whole scene.
  template <class F>
  void ForEachGameObject(F&& f) const {
    for (const auto& o : objects_) f(*o);
  }
  // Counts layer changes of any object (what depends on layers checks it cheaply).
  std::uint64_t layerChanges() const { return layerChanges_; }
  // Counts components added to or destroyed on any object.
  std::uint64_t componentChanges() const { return componentChanges_; }

  void Tick(double dt);

  const Time& time() const { return time_; }
  Time& mutableTime() { return time_; }
  // 0 to Time::kMaxTimeScale (std::invalid_argument otherwise).
  void SetTimeScale(float scale);
  RoutineScheduler& routines() { return routines_; }
  TweenManager& tweens() { return tweens_; }
  Application& application() { return application_; }
  Layers& layers() { return layers_; }
  ComponentRegistry& components() { return components_; }
  TemplateLibrary& templates() { return templates_; }

  void AddSimulation(Simulation* simulation);
  void RemoveSimulation(Simulation* simulation);

  // Services reached by type (plug-in framework, device services, ...). The
  // world does not own them.
  template <class T>
  void SetService(T* service) {
    services_[std::type_index(typeid(T))] = service;
  }
  template <class T>
  T* Service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

 private:
  friend class GameObject;
  friend class Component;
  void Register(Behaviour& behaviour);
  void Unregister(Behaviour& behaviour);
  void RunStarts();
  // Over the behaviours with that hook (Behaviour::Hook), in registration order.
  template <class F>
  void ForEachBehaviour(int hook, F&& f);
  void ProcessDestroyQueue();
  void DestroyNow(GameObject& object);
  void DestroyComponentNow(Component& component);
  void CallDestroyHooks(GameObject& object);

  Time time_;
  RoutineScheduler routines_{time_};
  TweenManager tweens_;
  Application application_;
  Layers layers_;
  ComponentRegistry components_;
  TemplateLibrary templates_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  // Behaviours by the hook they have (Update, FixedUpdate, LateUpdate).
  std::vector<Behaviour*> behaviours_[3];
  std::vector<Behaviour*> unstarted_;  // registered, Start not run yet
  bool behavioursDirty_ = false;
  struct PendingDestroy {
    ObjectRef<GameObject> object;
    double at;
  };
  std::vector<PendingDestroy> pendingObjects_;
  std::vector<ObjectRef<Component>> pendingComponents_;
  std::vector<Simulation*> simulations_;
  std::unordered_map<std::type_index, void*> services_;
  bool tearingDown_ = false;
  std::uint64_t layerChanges_ = 0;
  std::uint64_t componentChanges_ = 0;
};

}  // namespace gh
