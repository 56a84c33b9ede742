#pragma once
// The peer support of injectable scripts: one handle to the binding layer's
// peer-attaching function ("gh.setpeer") of the current Lua state, looked up
// when a state starts and released on "lua_stop".
#include <string_view>

#include "platform/lua/ref.h"

namespace gh::lua {
class State;
}

namespace Game {

class InjectableScript;

class InjectableScriptLuaPeer {
 public:
  static constexpr std::string_view kPeerFunctionPath = "gh.setpeer";

  // Releases the function held for the previous state; with a state, looks
  // the function up in it (none when the state has no such function).
  static void InitWithLuaState(gh::lua::State* state);
  static bool HasPeerFunction();
  // Calls the function with (script, peer) when both belong to its state;
  // false when there is no function for that state.
  static bool AttachPeer(InjectableScript& script, const gh::lua::TableRef& peer);

 private:
  static gh::lua::FunctionRef& PeerFunction();
  static void ListenToLuaStop();
};

}  // namespace Game
