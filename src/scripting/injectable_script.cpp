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

void InjectableScript::OnDestroy() {
  ClearLuaFunctions();
  peerTable_.Release();
}

void InjectableScript::SetLuaPeer(gh::lua::TableRef peerTable) {
  // A pooled object takes a new peer each time it is reused: its "lua_stop"
  // listener stays, as removing one searches every script's listener.
  functions_.clear();
  slots_ = EmptySlots();
  peerTable_ = std::move(peerTable);
  if (!peerTable_.Valid()) {
    StopListening();
    return;
  }
  if (!listening_) {
    Events::AddGlobalEventListener(EventNames::LuaStop, gh::ListenerKey{this, kLuaStopTag},
                                   [this] { ClearLuaFunctions(); });
    listening_ = true;
  }
  InjectableScriptLuaPeer::AttachPeer(*this, peerTable_);
  for (std::string& name : LuaFunctionNames()) {
    if (HasLuaFunction(name)) continue;  // listed twice
    gh::lua::FunctionRef function = peerTable_.GetFunction(name);
    if (function) {
      std::uint64_t prefix = NamePrefix(name);
      functions_.push_back(Hook{std::move(name), prefix, std::move(function)});
      if (functions_.size() <= kSlots / 2) {
        size_t slot = SlotOf(prefix);
        while (slots_[slot] >= 0) slot = (slot + 1) & (kSlots - 1);
        slots_[slot] = static_cast<std::int8_t>(functions_.size() - 1);
      }
    }
  }
}

void InjectableScript::ClearLuaFunctions() {
  StopListening();
  functions_.clear();  // each handle releases its function
  slots_ = EmptySlots();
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
