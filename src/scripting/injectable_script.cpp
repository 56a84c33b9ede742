#include "scripting/injectable_script.h"

#include <algorithm>

#include "scripting/injectable_script_lua_peer.h"
#include "startup/events.h"

namespace Game {
namespace {

constexpr std::uintptr_t kLuaStopTag = 0x6c7374;  // this behaviour's "lua_stop" listener

}  // namespace

InjectableScript::InjectableScript(std::string_view className) : logger_(className) {}

// Also when the behaviour never woke (so OnDestroy never ran): no listener
// may outlive it.
InjectableScript::~InjectableScript() {
  StopListening();
}

void InjectableScript::PushLuaSelf(lua_State* L) const {
  peerTable_.Push(L);
}

void InjectableScript::PushSelfObject(lua_State* L) const {
  if (selfObject_.Valid() && selfObject_.token()->L == L) {
    selfObject_.Push(L);
    return;
  }
  gh::lua::Push(L, static_cast<const InjectableScript*>(this));
  selfObject_ = gh::lua::ValueRef::FromStack(L, -1);
}

void InjectableScript::OnDestroy() {
  ClearLuaFunctions();
  peerTable_.Release();
}

void InjectableScript::SetLuaPeer(gh::lua::TableRef peerTable) {
  ClearLuaFunctions();
  peerTable_ = std::move(peerTable);
  if (!peerTable_.Valid()) return;
  Events::AddGlobalEventListener(EventNames::LuaStop, gh::ListenerKey{this, kLuaStopTag},
                                 [this] { ClearLuaFunctions(); });
  listening_ = true;
  InjectableScriptLuaPeer::AttachPeer(*this, peerTable_);
  for (std::string& name : LuaFunctionNames()) {
    if (HasLuaFunction(name)) continue;  // listed twice
    gh::lua::FunctionRef function = peerTable_.GetFunction(name);
    if (function) {
      std::uint64_t prefix = NamePrefix(name);
      functions_.push_back(Hook{std::move(name), prefix, std::move(function)});
    }
  }
}

void InjectableScript::ClearLuaFunctions() {
  StopListening();
  functions_.clear();  // each handle releases its function
  selfObject_.Release();
}

void InjectableScript::StopListening() {
  if (!listening_) return;
  Events::RemoveGlobalEventListener(EventNames::LuaStop, gh::ListenerKey{this, kLuaStopTag});
  listening_ = false;
}

void InjectableScript::LogLuaError(std::string_view funcName, std::string_view message) const {
  logger_.Error("Lua hook {0} failed: {1}", funcName, message);
}

}  // namespace Game
