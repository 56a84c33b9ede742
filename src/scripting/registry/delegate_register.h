#pragma once
namespace gh::lua {
class Binder;
}

namespace Game {

// Registers the callback kinds scripts can make with a factory (System.Action,
// System.Predicate_int, ...). Plain Lua functions are accepted wherever a
// callback is expected; factories add a self table or a do-nothing callback.
class DelegateRegister {
 public:
  static void Register(gh::lua::Binder& b);
};

}  // namespace Game
