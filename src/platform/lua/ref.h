#pragma once
// Reference handles to Lua values (registry references), and the protected
// call with a traceback that every host-to-Lua call goes through.
//
// Handles are move-only: one handle, one registry reference, released once
// (explicitly with Release() or by the destructor). A handle that outlives
// its state sees the state's dead token and forgets the reference without
// touching Lua. Handles belong to the main thread of their state; push them
// only onto that state (or one of its coroutines).
//
//   FunctionRef f = FunctionRef::FromStack(L, 1);
//   f.Call(1, "two");                 // errors are logged (logger "Lua")
//   bool ok = false;
//   f.Invoke(ok, 3);                  // ok = first result as bool
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/lua/lua_api.h"
#include "platform/lua/nesting.h"
#include "platform/lua/stack.h"
#include "platform/lua/state.h"

namespace gh::lua {

class Context;

// A protected call in progress: remembers the stack top, pushes the traceback
// handler, and restores the top when it ends (results included).
//
//   CallScope call(token);
//   lua_rawgeti(call.L(), LUA_REGISTRYINDEX, ref);  // the function
//   Push(call.L(), arg);
//   if (!call.Call(1, 1)) log(call.Error());
//   bool r = Get<bool>(call.L(), -1);
class CallScope {
 public:
  // `slots`: how many values the caller will push (function, arguments).
  // The stack is always grown for them: while a coroutine runs, the main
  // thread sits inside coroutine.resume and its free slots are not ours.
  explicit CallScope(StateToken& token, int slots = 0)
      : token_(token), L_(token.L), top_(lua_gettop(L_)) {
    if (!lua_checkstack(L_, slots + 2)) throw std::runtime_error("Lua stack overflow");
    lua_rawgeti(L_, LUA_REGISTRYINDEX, token.traceback);
  }
  ~CallScope() { lua_settop(L_, top_); }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  lua_State* L() const { return L_; }
  // Calls the function pushed after the scope began, with the `nargs` values
  // above it. On failure the message (with traceback) is in Error(). Calls
  // nested too deep fail with a stack overflow error (platform/lua/nesting.h).
  bool Call(int nargs, int nresults) {
    NestingScope nesting(token_);
    WatchedCall watched(token_.watch);
    if (nesting.TooDeep()) {
      lua_pushcfunction(L_, RaiseNestingOverflow);
      lua_replace(L_, -nargs - 2);
    }
    return lua_pcall(L_, nargs, nresults, top_ + 1) == 0;
  }
  std::string_view Error() const {
    size_t n = 0;
    const char* s = lua_tolstring(L_, -1, &n);
    return s ? std::string_view(s, n) : std::string_view("(error object is not a string)");
  }

 private:
  StateToken& token_;
  lua_State* L_;
  int top_;
};

// Logs a failed call's message through the state's "Lua" logger.
void LogCallError(const StateToken& token, std::string_view message);

// Any Lua value. nil makes an empty handle.
class ValueRef {
 public:
  ValueRef() = default;
  ValueRef(ValueRef&& other) noexcept;
  ValueRef& operator=(ValueRef&& other) noexcept;
  ValueRef(const ValueRef&) = delete;
  ValueRef& operator=(const ValueRef&) = delete;
  ~ValueRef() { Release(); }

  static ValueRef FromStack(lua_State* L, int index);

  // Gives the reference back to Lua (nothing to do once the state has closed).
  void Release();
  // Holds a value of a state that is still open.
  bool Valid() const { return ref_ > 0 && token_ && token_->alive; }
  explicit operator bool() const { return Valid(); }

  // The main thread of the value's state; null when not Valid().
  lua_State* L() const { return Valid() ? token_->L : nullptr; }
  const std::shared_ptr<StateToken>& token() const { return token_; }
  int ref() const { return ref_; }
  // The value's address in Lua (functions, tables, userdata), taken when the
  // handle was made: identifies the value while the handle holds it.
  const void* Identity() const { return identity_; }
  bool BelongsTo(lua_State* L) const;

  // Pushes the value (nil when not Valid()) onto L, a thread of its state.
  void Push(lua_State* L) const {
    if (Valid())
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    else
      lua_pushnil(L);
  }

 protected:
  void Take(lua_State* L, int index);

  std::shared_ptr<StateToken> token_;
  int ref_ = LUA_NOREF;
  const void* identity_ = nullptr;
};

class FunctionRef : public ValueRef {
 public:
  FunctionRef() = default;
  // Empty unless the value at `index` is a function.
  static FunctionRef FromStack(lua_State* L, int index);
  // A function reached by a dotted path from the globals ("gh.setpeer");
  // empty when any step is missing or the value is not a function.
  static FunctionRef FromGlobalPath(lua_State* L, std::string_view path);

  // f(args...) in a protected call; results are dropped. False when the
  // handle is empty or the call failed (the error is logged).
  template <class... A>
  bool Call(const A&... args) const {
    if (!Valid()) return false;
    CallScope call(*token_, 1 + static_cast<int>(sizeof...(A)));
    lua_rawgeti(call.L(), LUA_REGISTRYINDEX, ref_);
    (lua::Push(call.L(), args), ...);
    if (call.Call(static_cast<int>(sizeof...(A)), 0)) return true;
    LogCallError(*token_, call.Error());
    return false;
  }

  // result = f(args...) converted to R (R's default when not convertible).
  template <class R, class... A>
  bool Invoke(R& result, const A&... args) const {
    result = R{};
    if (!Valid()) return false;
    CallScope call(*token_, 1 + static_cast<int>(sizeof...(A)));
    lua_rawgeti(call.L(), LUA_REGISTRYINDEX, ref_);
    (lua::Push(call.L(), args), ...);
    if (!call.Call(static_cast<int>(sizeof...(A)), 1)) {
      LogCallError(*token_, call.Error());
      return false;
    }
    result = lua::Get<R>(call.L(), -1);
    return true;
  }
};

class TableRef : public ValueRef {
 public:
  TableRef() = default;
  // Empty unless the value at `index` is a table.
  static TableRef FromStack(lua_State* L, int index);
  static TableRef New(lua_State* L);

  // The function stored under `name` (read with metamethods, in a protected
  // call); empty when missing, not a function, or reading it failed.
  FunctionRef GetFunction(std::string_view name) const;
};

template <>
struct Type<ValueRef> {
  static bool Is(lua_State*, int) { return true; }
  static ValueRef Check(lua_State* L, int i) { return ValueRef::FromStack(L, i); }
  static ValueRef Get(lua_State* L, int i) { return ValueRef::FromStack(L, i); }
  static void Push(lua_State* L, const ValueRef& v) { v.Push(L); }
};

template <>
struct Type<FunctionRef> {
  static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || lua_isfunction(L, i); }
  static FunctionRef Check(lua_State* L, int i) {
    if (!Is(L, i)) RaiseTypeError(L, i, "function");
    return FunctionRef::FromStack(L, i);
  }
  static FunctionRef Get(lua_State* L, int i) { return FunctionRef::FromStack(L, i); }
  static void Push(lua_State* L, const FunctionRef& v) { v.Push(L); }
};

template <>
struct Type<TableRef> {
  static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || lua_istable(L, i); }
  static TableRef Check(lua_State* L, int i) {
    if (!Is(L, i)) RaiseTypeError(L, i, "table");
    return TableRef::FromStack(L, i);
  }
  static TableRef Get(lua_State* L, int i) { return TableRef::FromStack(L, i); }
  static void Push(lua_State* L, const TableRef& v) { v.Push(L); }
};

}  // namespace gh::lua
