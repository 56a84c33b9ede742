/*
 * Keeps one process-wide map from class name to factory, created on the first Instance call.
 */
#include "scripting/delegate_factory_registry.h"

namespace Game {

DelegateFactoryRegistry& DelegateFactoryRegistry::Instance() {
  static DelegateFactoryRegistry registry;
  return registry;
}

void DelegateFactoryRegistry::Register(std::string fullName, Factory factory) {
  factories_[std::move(fullName)] = std::move(factory);
}

bool DelegateFactoryRegistry::Unregister(std::string_view fullName) {
  auto it = factories_.find(fullName);
  if (it == factories_.end()) return false;
  factories_.erase(it);
  return true;
}

// The pointer leads into the map: registering the name again changes the factory behind it, and
// unregistering the name leaves it dangling.
const DelegateFactoryRegistry::Factory* DelegateFactoryRegistry::Find(
    std::string_view fullName) const {
  auto it = factories_.find(fullName);
  return it == factories_.end() ? nullptr : &it->second;
}

}  // namespace Game
