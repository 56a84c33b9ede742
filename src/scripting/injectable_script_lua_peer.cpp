/*
 * Keeps one handle, shared by all scripts, to the Lua function that ties a script to its peer
 * table. Starting a state replaces it, "lua_stop" drops it, and InjectableScript::SetLuaPeer uses
 * it through AttachPeer.
 */
#include "scripting/injectable_script_lua_peer.h"

#include "platform/lua/state.h"
#include "scripting/injectable_script.h"
#include "startup/events.h"

namespace Game {

gh::lua::FunctionRef& InjectableScriptLuaPeer::PeerFunction() {
  static gh::lua::FunctionRef function;
  return function;
}

void InjectableScriptLuaPeer::ListenToLuaStop() {
  static bool listening = false;
  if (listening) return;
  listening = true;
  Events::AddGlobalEventListener(EventNames::LuaStop, gh::ListenerKey{&PeerFunction(), 0},
                                 [] { PeerFunction().Release(); });
}

void InjectableScriptLuaPeer::InitWithLuaState(gh::lua::State* state) {
  ListenToLuaStop();
  // Released before the null check, so a null state leaves no old function behind.
  PeerFunction().Release();
  if (!state) return;
  PeerFunction() = gh::lua::FunctionRef::FromGlobalPath(state->L(), kPeerFunctionPath);
}

bool InjectableScriptLuaPeer::HasPeerFunction() {
  return PeerFunction().Valid();
}

bool InjectableScriptLuaPeer::AttachPeer(InjectableScript& script, const gh::lua::TableRef& peer) {
  ListenToLuaStop();
  const gh::lua::FunctionRef& function = PeerFunction();
  // A token stands for a state: a function and a table of different states must not meet in one
  // call.
  if (!function.Valid() || !peer.Valid() || function.token() != peer.token()) return false;
  InjectableScript* self = &script;
  function.Call(self, peer);
  return true;
}

}  // namespace Game
