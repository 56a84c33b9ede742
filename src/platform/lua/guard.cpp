/*
 * Composes the messages of binding errors on the Lua stack and raises them, so control does not
 * come back to the caller. The overload taking a FunctionInfo picks the constructor or method
 * wording, and the string versions build it.
 */
#include "platform/lua/guard.h"

#include <string>

#include "platform/lua/context.h"
#include "platform/lua/function.h"

namespace gh::lua {

void RaiseInvalidArguments(lua_State* L, std::string_view fullName, std::string_view operation) {
  // Pushes an empty string when no position is known, so the count of 5 for lua_concat holds
  // either way.
  luaL_where(L, 1);
  lua_pushliteral(L, "invalid arguments to method: ");
  lua_pushlstring(L, fullName.data(), fullName.size());
  lua_pushliteral(L, ".");
  lua_pushlstring(L, operation.data(), operation.size());
  lua_concat(L, 5);
  lua_error(L);
  std::terminate();
}

void RaiseInvalidConstructorArguments(lua_State* L, std::string_view fullName) {
  luaL_where(L, 1);
  lua_pushliteral(L, "invalid arguments to ctor method: ");
  lua_pushlstring(L, fullName.data(), fullName.size());
  lua_pushliteral(L, ".New");
  lua_concat(L, 4);
  lua_error(L);
  std::terminate();
}

void RaiseInvalidArguments(lua_State* L, const FunctionInfo* info) {
  // luaL_error does not return, so info is non-null below.
  if (!info) luaL_error(L, "invalid arguments");
  if (info->constructor) RaiseInvalidConstructorArguments(L, info->owner);
  RaiseInvalidArguments(L, info->owner, info->name);
}

void RaiseTypeError(lua_State* L, int index, const char* expected) {
  luaL_typerror(L, index, expected);
  std::terminate();
}

void RaiseInvalidArgumentsHere(lua_State* L) {
  // Upvalue 1 must be a bound closure's userdata. Bound puts its header first whatever the
  // callable, so the names can be read without knowing F.
  auto* header = static_cast<detail::BoundHeader*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (!header || !header->info) luaL_error(L, "invalid arguments");
  RaiseInvalidArguments(L, header->info->owner, header->info->name);
}

namespace detail {

void RaiseFinalisedFunction(lua_State* L) {
  luaL_error(L, "attempt to call a finalised host function");
  std::terminate();
}

void SetBoundFinalizer(lua_State* L) {
  // Expects the new userdata on top of the stack and leaves it there.
  lua_rawgeti(L, LUA_REGISTRYINDEX, Context::Of(L).boundMetatable());
  lua_setmetatable(L, -2);
}

}  // namespace detail
}  // namespace gh::lua
