#pragma once
// Event payloads (std::any) between host and Lua.
//
// Lua to host: nil gives an empty payload, a boolean bool, a number double,
// a string std::string; anything else (tables, functions, host objects) a
// std::shared_ptr<ValueRef> to the value itself, so that pushing the payload
// back gives the same Lua value.
// Host to Lua: the arithmetic types, strings, bool and those handles, plus
// any host type registered with RegisterPayloadType<T>(context); other
// payloads arrive as nil.
#include <any>
#include <memory>

#include "platform/lua/context.h"
#include "platform/lua/ref.h"
#include "platform/lua/stack.h"

namespace gh::lua {

std::any ToPayload(lua_State* L, int index);
void PushPayload(lua_State* L, const std::any& payload);

template <class T>
void RegisterPayloadType(Context& context) {
  context.SetAnyPusher(typeid(T), [](lua_State* L, const std::any& value) {
    lua::Push(L, *std::any_cast<T>(&value));
  });
}

template <>
struct Type<std::any> {
  static bool Is(lua_State*, int) { return true; }
  static std::any Check(lua_State* L, int i) { return ToPayload(L, i); }
  static std::any Get(lua_State* L, int i) { return ToPayload(L, i); }
  static void Push(lua_State* L, const std::any& v) { PushPayload(L, v); }
};

}  // namespace gh::lua
