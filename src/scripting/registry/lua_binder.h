#pragma once
namespace gh::lua {
class State;
}

namespace Game {

// Binds every host class into a new Lua state, before it runs any script.
class LuaBinder {
 public:
  static void Bind(gh::lua::State& state);
};

}  // namespace Game
