#pragma once
// The two guards every binding uses, and the errors bindings raise.
//
// Guarded(L, info, body): runs a bound operation; a C++ exception it throws
// becomes a Lua error. The message is copied into a fixed buffer inside the
// handler and the Lua error is raised only after the catch block has ended,
// so no exception is live while Lua unwinds. Only std::exception is caught:
// Lua's own errors (C++ exceptions of the interpreter's types in both
// flavours) pass through untouched, as they must. InvalidArguments (an
// argument that fits no parameter, thrown by the checks) becomes the
// operation's standard error, named by `info`.
//
// GH_LUA_STACK_CHECK(L, delta): in debug builds, asserts at the end of the
// scope that the stack grew by exactly `delta` (skipped while unwinding).
#include <algorithm>
#include <cassert>
#include <cstring>
#include <exception>
#include <string_view>
#include <utility>

#include "platform/lua/lua_api.h"

namespace gh::lua {

// Raises a Lua error with that message, prefixed like luaL_error with the
// position of the Lua code that called the bound operation (never returns).
[[noreturn]] inline void RaiseError(lua_State* L, std::string_view message) {
  luaL_where(L, 1);
  lua_pushlstring(L, message.data(), message.size());
  lua_concat(L, 2);
  lua_error(L);
  std::terminate();  // lua_error does not return
}

struct FunctionInfo;

// Thrown by argument checks for a value of the right Lua type that fits no
// parameter (a fraction or an out-of-range number for an integer).
class InvalidArguments : public std::exception {
 public:
  const char* what() const noexcept override { return "invalid arguments"; }
};

// "invalid arguments to method: Game.GameSocket.SendMessage", or to ctor
// method for a constructor; "invalid arguments" without a name.
[[noreturn]] void RaiseInvalidArguments(lua_State* L, const FunctionInfo* info);

template <class F>
int Guarded(lua_State* L, const FunctionInfo* info, F&& body) {
  char message[512];
  size_t length = 0;
  bool invalid = false;
  try {
    return body();
  } catch (const InvalidArguments&) {
    invalid = true;
  } catch (const std::exception& e) {
    const char* what = e.what();
    length = std::min(std::strlen(what), sizeof message - 1);
    std::memcpy(message, what, length);
  }
  if (invalid) RaiseInvalidArguments(L, info);
  RaiseError(L, std::string_view(message, length));
}

template <class F>
int Guarded(lua_State* L, F&& body) {
  return Guarded(L, nullptr, std::forward<F>(body));
}

// "invalid arguments to method: Game.GameSocket.SendMessage"
[[noreturn]] void RaiseInvalidArguments(lua_State* L, std::string_view fullName,
                                        std::string_view operation);
// "invalid arguments to ctor method: Game.UIToast.New"
[[noreturn]] void RaiseInvalidConstructorArguments(lua_State* L, std::string_view fullName);
// "bad argument #2 to 'Connect' (number expected, got nil)" in Lua's own words.
[[noreturn]] void RaiseTypeError(lua_State* L, int index, const char* expected);

class StackCheck {
 public:
  StackCheck(lua_State* L, int delta)
      : L_(L), expected_(lua_gettop(L) + delta), exceptions_(std::uncaught_exceptions()) {}
  ~StackCheck() {
    if (std::uncaught_exceptions() == exceptions_)
      assert(lua_gettop(L_) == expected_ && "Lua stack unbalanced");
  }
  StackCheck(const StackCheck&) = delete;
  StackCheck& operator=(const StackCheck&) = delete;

 private:
  lua_State* L_;
  int expected_;
  int exceptions_;
};

}  // namespace gh::lua

#ifdef NDEBUG
#define GH_LUA_STACK_CHECK(L, delta) ((void)0)
#else
#define GH_LUA_STACK_CHECK_CAT2(a, b) a##b
#define GH_LUA_STACK_CHECK_CAT(a, b) GH_LUA_STACK_CHECK_CAT2(a, b)
#define GH_LUA_STACK_CHECK(L, delta) \
  ::gh::lua::StackCheck GH_LUA_STACK_CHECK_CAT(ghStackCheck_, __LINE__)((L), (delta))
#endif
