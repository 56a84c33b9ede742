#include "platform/lua/nesting.h"

#include "platform/lua/context.h"

namespace gh::lua {
namespace {

StateToken& TokenOf(lua_State* L) {
  return *Context::Of(L).token();
}

// Calls upvalue 1 with every argument; answers all its results.
int CallUpvalue(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

int Resume(lua_State* L) {
  NestingScope scope(TokenOf(L));
  if (scope.TooDeep()) {
    lua_pushboolean(L, 0);
    lua_pushliteral(L, "C stack overflow");
    return 2;
  }
  return CallUpvalue(L);
}

// The function coroutine.wrap made, called one C frame deeper than Lua
// would: an error message gets the caller's position here, as Lua's own
// wrap adds it.
int ResumeWrapped(lua_State* L) {
  NestingScope scope(TokenOf(L));
  if (scope.TooDeep()) return luaL_error(L, "C stack overflow");
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  if (lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0) != 0) {
    if (lua_isstring(L, -1)) {
      luaL_where(L, 1);
      lua_insert(L, -2);
      lua_concat(L, 2);
    }
    return lua_error(L);
  }
  return lua_gettop(L);
}

// coroutine.wrap(f): the original's function, called through ResumeWrapped.
int Wrap(lua_State* L) {
  CallUpvalue(L);
  lua_settop(L, 1);
  lua_pushcclosure(L, ResumeWrapped, 1);
  return 1;
}

}  // namespace

int RaiseNestingOverflow(lua_State* L) {
  return luaL_error(L, "stack overflow (calls from the host into Lua nested more than %d deep)",
                    kMaxNesting);
}

void BoundCoroutineNesting(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  struct Replacement {
    const char* name;
    lua_CFunction wrapper;
  };
  for (Replacement r : {Replacement{"resume", Resume}, Replacement{"wrap", Wrap}}) {
    const char* name = r.name;
    lua_CFunction wrapper = r.wrapper;
    lua_getfield(L, -1, name);
    if (lua_isfunction(L, -1)) {
      lua_pushcclosure(L, wrapper, 1);
      lua_setfield(L, -2, name);
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
}

}  // namespace gh::lua
