/*
 * Converts event payloads between std::any and Lua values. ToPayload chooses the C++ type from the
 * Lua type alone. PushPayload tries the built-in types, then a held Lua value, then the pusher
 * registered in the state's context, and ends with nil.
 */
#include "platform/lua/payload.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gh::lua {
namespace {

template <class T>
bool PushIf(lua_State* L, const std::any& payload) {
  // any_cast matches the exact stored type without converting: an int payload fails the double and
  // float tests and is pushed by the int one.
  const T* value = std::any_cast<T>(&payload);
  if (!value) return false;
  lua::Push(L, *value);
  return true;
}

}  // namespace

std::any ToPayload(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return {};
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) != 0;
    case LUA_TNUMBER:
      return static_cast<double>(lua_tonumber(L, index));
    case LUA_TSTRING: {
      size_t n = 0;
      const char* s = lua_tolstring(L, index, &n);
      return std::string(s, n);
    }
    default:
      // std::any requires a copyable value and ValueRef is move-only, so copies of the payload
      // share one registry reference.
      return std::make_shared<ValueRef>(ValueRef::FromStack(L, index));
  }
}

void PushPayload(lua_State* L, const std::any& payload) {
  if (!payload.has_value()) {
    lua_pushnil(L);
    return;
  }
  if (PushIf<double>(L, payload) || PushIf<float>(L, payload) || PushIf<int>(L, payload) ||
      PushIf<bool>(L, payload) || PushIf<std::string>(L, payload) ||
      PushIf<long long>(L, payload) || PushIf<long>(L, payload) || PushIf<unsigned>(L, payload) ||
      PushIf<std::int16_t>(L, payload) || PushIf<unsigned long>(L, payload) ||
      PushIf<unsigned long long>(L, payload) || PushIf<std::string_view>(L, payload) ||
      PushIf<const char*>(L, payload))
    return;
  if (const auto* ref = std::any_cast<std::shared_ptr<ValueRef>>(&payload)) {
    // A registry index means nothing in another state.
    if (*ref && (*ref)->BelongsTo(L))
      (*ref)->Push(L);
    else
      lua_pushnil(L);
    return;
  }
  if (Context::AnyPusher pusher = Context::Of(L).FindAnyPusher(payload.type())) {
    pusher(L, payload);
    return;
  }
  lua_pushnil(L);
}

}  // namespace gh::lua
