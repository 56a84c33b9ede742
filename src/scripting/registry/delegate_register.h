#pragma once
namespace gh::lua {
class Binder;
}

namespace Game {

// Registers the callback kinds scripts can make with a factory (System.Action,
// System.Predicate_int, ...). Plain Lua functions are accepted wherever a
// callback is expected; factories add a self table or a do-nothing callback.
// Each kind is registered once, in the module whose table lists it; kinds
// whose types belong to a subsystem sit in that subsystem's binding file.
class DelegateRegister {
 public:
  // The standard library's kinds ("System").
  static void Register(gh::lua::Binder& b);
  // The engine's kinds, in its sub-modules ("Engine.Events", ...).
  static void RegisterEngine(gh::lua::Binder& b);
};

}  // namespace Game
