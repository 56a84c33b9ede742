/*
 * Keeps Lua values reachable from the host through registry references tied to a state's shared
 * token. Take fills a fresh handle and Release empties it, touching Lua only while the token is
 * alive. Field lookups run inside a CallScope, so an error raised by a metamethod yields an empty
 * handle.
 */
#include "platform/lua/ref.h"

#include "platform/lua/context.h"

namespace gh::lua {

void LogCallError(const StateToken& token, std::string_view message) {
  // The message is passed as an argument, so braces in it are not read as format fields.
  if (token.context) token.context->logger().Error("{0}", message);
}

// The source is left with LUA_NOREF, so its destructor does not free the reference a second time.
ValueRef::ValueRef(ValueRef&& other) noexcept
    : token_(std::move(other.token_)),
      ref_(std::exchange(other.ref_, LUA_NOREF)),
      identity_(std::exchange(other.identity_, nullptr)) {}

ValueRef& ValueRef::operator=(ValueRef&& other) noexcept {
  if (this != &other) {
    Release();
    token_ = std::move(other.token_);
    ref_ = std::exchange(other.ref_, LUA_NOREF);
    identity_ = std::exchange(other.identity_, nullptr);
  }
  return *this;
}

void ValueRef::Release() {
  // Unreferencing goes through the token's main thread, since the coroutine that made the handle
  // may already be collected.
  if (ref_ > 0 && token_ && token_->alive) luaL_unref(token_->L, LUA_REGISTRYINDEX, ref_);
  ref_ = LUA_NOREF;
  identity_ = nullptr;
  token_.reset();
}

void ValueRef::Take(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return;
  const Context& context = Context::Of(L);
  lua_pushvalue(L, index);
  identity_ = lua_topointer(L, -1);
  // The registry is shared by every thread of the state: a coroutine's value
  // is referenced from the coroutine's own stack.
  ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
  token_ = context.token();
}

ValueRef ValueRef::FromStack(lua_State* L, int index) {
  ValueRef v;
  v.Take(L, index);
  return v;
}

bool ValueRef::BelongsTo(lua_State* L) const {
  // Serials are compared, not lua_State pointers, so a coroutine of the same state matches.
  return Valid() && Context::Of(L).serial() == token_->serial;
}

FunctionRef FunctionRef::FromStack(lua_State* L, int index) {
  FunctionRef f;
  if (lua_isfunction(L, index)) f.Take(L, index);
  return f;
}

// For "gh.setpeer" the first pass reads "gh" from the globals and the second reads "setpeer" from
// that table. An empty path leaves the globals table on top, which is no function, so the handle
// is empty.
FunctionRef FunctionRef::FromGlobalPath(lua_State* L, std::string_view path) {
  const Context& context = Context::Of(L);
  CallScope call(*context.token());
  lua_State* S = call.L();
  lua_pushvalue(S, LUA_GLOBALSINDEX);
  while (!path.empty()) {
    if (!lua_istable(S, -1)) return {};
    size_t dot = path.find('.');
    std::string_view step = path.substr(0, dot);
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    int table = lua_gettop(S);
    lua_rawgeti(S, LUA_REGISTRYINDEX, context.getFieldFunction());
    lua_pushvalue(S, table);
    lua_pushlstring(S, step.data(), step.size());
    if (!call.Call(2, 1)) return {};
  }
  // The reference is taken before the scope's destructor drops the stack values.
  return FromStack(S, -1);
}

TableRef TableRef::FromStack(lua_State* L, int index) {
  TableRef t;
  if (lua_istable(L, index)) t.Take(L, index);
  return t;
}

TableRef TableRef::New(lua_State* L) {
  lua_newtable(L);
  TableRef t = FromStack(L, -1);
  lua_pop(L, 1);
  return t;
}

FunctionRef TableRef::GetFunction(std::string_view name) const {
  if (!Valid()) return {};
  CallScope call(*token_);
  lua_State* S = call.L();
  lua_rawgeti(S, LUA_REGISTRYINDEX, token_->context->getFieldFunction());
  lua_rawgeti(S, LUA_REGISTRYINDEX, ref_);
  lua_pushlstring(S, name.data(), name.size());
  if (!call.Call(2, 1)) return {};
  return FunctionRef::FromStack(S, -1);
}

}  // namespace gh::lua
