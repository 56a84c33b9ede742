#pragma once
// Named factories of alternative hook implementations, looked up by the full
// class name an injectable script's DelegateTypeName gives
// ("Game.Billiards.TrainingGame"). Subsystems register theirs at start-up:
//
//   DelegateFactoryRegistry::Instance().Register<TrainingGame>("Game.Billiards.TrainingGame");
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "scripting/lua_callable.h"

namespace Game {

class DelegateFactoryRegistry {
 public:
  using Factory = std::function<std::unique_ptr<ILuaCallable>()>;

  static DelegateFactoryRegistry& Instance();

  // Replaces any factory of that name.
  void Register(std::string fullName, Factory factory);
  template <class C>
  void Register(std::string fullName) {
    Register(std::move(fullName),
             [] { return std::unique_ptr<ILuaCallable>(std::make_unique<C>()); });
  }
  bool Unregister(std::string_view fullName);
  // Null when no class has that name.
  const Factory* Find(std::string_view fullName) const;

 private:
  std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace Game
