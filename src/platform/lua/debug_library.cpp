/*
 * Puts checking functions in place of entries of the global debug table. A wrapper looks at its
 * arguments, then answers by itself or passes the call on to the original it keeps as upvalue 1.
 * The library must already be loaded when RestrictDebugLibrary runs, since without a debug table
 * nothing is installed.
 */
#include "platform/lua/debug_library.h"

#include <cstring>

#include "platform/lua/object.h"

namespace gh::lua {
namespace {

// The original function is upvalue 1 of every wrapper.
int CallOriginal(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

bool HasProtectedMetatable(lua_State* L, int index) {
  if (!lua_getmetatable(L, index)) return false;
  lua_pushliteral(L, "__metatable");
  lua_rawget(L, -2);
  // A __metatable of false still locks the metatable, since only nil counts as absent.
  bool locked = !lua_isnil(L, -1);
  lua_pop(L, 2);
  return locked;
}

int GetMetatable(lua_State* L) {
  luaL_checkany(L, 1);
  if (!lua_getmetatable(L, 1)) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushliteral(L, "__metatable");
  lua_rawget(L, -2);
  // Dropping the nil leaves the metatable itself on top as the result; otherwise the field's value
  // is on top.
  if (lua_isnil(L, -1)) lua_pop(L, 1);
  return 1;
}

int SetMetatable(lua_State* L) {
  if (HasProtectedMetatable(L, 1)) return luaL_error(L, "cannot change a protected metatable");
  return CallOriginal(L);
}

int Upvalue(lua_State* L) {
  if (lua_iscfunction(L, 1)) return 0;  // as if it had none
  return CallOriginal(L);
}

// getlocal/setlocal([thread,] level, n [, value]): nothing for a C frame.
// A level of the calling thread is one deeper for the original function,
// which runs one frame below this wrapper.
int Local(lua_State* L) {
  int arg = lua_isthread(L, 1) ? 1 : 0;
  lua_State* thread = arg ? lua_tothread(L, 1) : L;
  if (lua_type(L, arg + 1) != LUA_TNUMBER) return CallOriginal(L);  // getlocal(f, n), or an error
  int level = static_cast<int>(lua_tointeger(L, arg + 1));
  lua_Debug ar;
  // Level 0 of the calling thread is this wrapper, a C function, so it answers nil. A level beyond
  // the stack fails lua_getstack and goes on to the original, which raises the error.
  if (lua_getstack(thread, level, &ar) && lua_getinfo(thread, "S", &ar) &&
      std::strcmp(ar.what, "C") == 0) {
    lua_pushnil(L);
    return 1;
  }
  if (thread == L) {
    // Script level 1 becomes 2: for the original, 0 is itself, 1 this wrapper and 2 the script
    // function.
    lua_pushinteger(L, level + 1);
    lua_replace(L, arg + 1);
  }
  return CallOriginal(L);
}

int GetFenv(lua_State* L) {
  if (ToBox(L, 1)) return PeerGet(L);
  return CallOriginal(L);
}

int SetFenv(lua_State* L) {
  if (ToBox(L, 1)) {
    luaL_checktype(L, 2, LUA_TTABLE);
    PeerSet(L);
    lua_settop(L, 1);
    return 1;
  }
  return CallOriginal(L);
}

void Wrap(lua_State* L, const char* name, lua_CFunction wrapper) {
  lua_getfield(L, -1, name);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  // Pops the original into the closure as upvalue 1, which leaves the debug table at -2 for the
  // store.
  lua_pushcclosure(L, wrapper, 1);
  lua_setfield(L, -2, name);
}

}  // namespace

void RestrictDebugLibrary(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, "debug");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushnil(L);
  lua_setfield(L, -2, "getregistry");
  lua_pushcfunction(L, GetMetatable);
  lua_setfield(L, -2, "getmetatable");
  Wrap(L, "setmetatable", SetMetatable);
  Wrap(L, "getupvalue", Upvalue);
  Wrap(L, "setupvalue", Upvalue);
  Wrap(L, "getlocal", Local);
  Wrap(L, "setlocal", Local);
  Wrap(L, "getfenv", GetFenv);
  Wrap(L, "setfenv", SetFenv);
  lua_pop(L, 1);
}

}  // namespace gh::lua
