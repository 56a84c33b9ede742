#pragma once
// One component of a kind per world, reached by type: the world's service
// slot points at it while it lives, and a missing one is made on an object
// of its own. The world owns it like any other component, so it goes with
// the world.
#include <string_view>

#include "platform/engine/world.h"

namespace gh {

template <class T>
T& SceneSingletonOf(World& world, std::string_view objectName) {
  if (T* found = world.Service<T>()) return *found;
  T* found = world.FindObjectOfType<T>();
  if (!found) found = &world.CreateGameObject(std::string(objectName)).AddComponent<T>();
  world.SetService<T>(found);
  return *found;
}

// For T's Awake and OnDestroy: the newest instance serves.
template <class T>
void ClaimSceneSingleton(T& self) {
  self.world().template SetService<T>(&self);
}
template <class T>
void ReleaseSceneSingleton(T& self) {
  if (self.world().template Service<T>() == &self) self.world().template SetService<T>(nullptr);
}

}  // namespace gh
