#pragma once
// The host's own reads and writes of a state's globals. They are raw: a
// script may give _G a metatable (strict globals that raise on unknown names,
// say), and that must neither raise inside host code, where no protected
// call would catch it, nor hide the host's values from the scripts.
#include <string_view>

#include "platform/lua/lua_api.h"

namespace gh::lua {

// Pushes _G[name] (nil when absent).
inline void GetGlobalRaw(lua_State* L, std::string_view name) {
  lua_pushlstring(L, name.data(), name.size());
  lua_rawget(L, LUA_GLOBALSINDEX);
}

// Pops the value on top into _G[name].
inline void SetGlobalRaw(lua_State* L, std::string_view name) {
  lua_pushlstring(L, name.data(), name.size());
  lua_insert(L, -2);
  lua_rawset(L, LUA_GLOBALSINDEX);
}

}  // namespace gh::lua
