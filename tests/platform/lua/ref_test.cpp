// Reference handles: calls, errors, release, and handles outliving their state.
#include <memory>
#include <string>
#include <utility>

#include "platform/lua/lua_fixture.h"

namespace gh::lua {
namespace {

using testing::LuaTest;

class RefTest : public LuaTest {
 protected:
  // Evaluates `expression` as a chunk and keeps its result. The handle is taken before the pop, so
  // afterwards the reference alone holds the function and the stack is back where it was.
  FunctionRef Function(std::string_view expression) {
    std::string chunk = "return " + std::string(expression);
    luaL_loadbuffer(L, chunk.data(), chunk.size(), "fn");
    lua_call(L, 0, 1);
    FunctionRef f = FunctionRef::FromStack(L, -1);
    lua_pop(L, 1);
    return f;
  }
  // A userdata whose finaliser sets the global `collected`.
  void PushWatched() {
    // newproxy(true) creates a userdata with a metatable of its own; in Lua 5.1 a finaliser runs
    // for userdata but not for plain tables.
    Run("watched = newproxy(true) getmetatable(watched).__gc = function() collected = true end");
  }
  bool Collected() {
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Comparing with true turns a global that was never set into a plain false.
    return Eval<bool>("collected == true");
  }
};

TEST_F(RefTest, CallsAndInvokesInProtectedCalls) {
  GH_LUA_STACK_CHECK(L, 0);
  FunctionRef add = Function("function(a, b) last = a + b return a + b end");
  ASSERT_TRUE(add);
  EXPECT_TRUE(add.Call(2, 3));
  // Call reports only success, so the script leaves its sum in `last`: 2 + 3 = 5.
  EXPECT_EQ(Eval<int>("last"), 5);
  int sum = 0;
  // The result variable comes first and the Lua arguments follow it, so this passes 4 and 5.
  EXPECT_TRUE(add.Invoke(sum, 4, 5));
  EXPECT_EQ(sum, 9);
  std::string text = "x";
  EXPECT_TRUE(Function("function() return 42 end").Invoke(text));
  EXPECT_EQ(text, "42");  // numbers read as strings convert
}

TEST_F(RefTest, ErrorsAreLoggedWithATracebackAndGiveTheDefault) {
  GH_LUA_STACK_CHECK(L, 0);
  FunctionRef bad = Function("function() error('hook broke') end");
  // Starts as true so that the false below proves the failed Invoke wrote the default.
  bool result = true;
  EXPECT_FALSE(bad.Invoke(result));
  EXPECT_FALSE(result);
  EXPECT_EQ(log_.Count(LogLevel::Error, "hook broke", "Lua"), 1u);
  EXPECT_TRUE(log_.Contains("stack traceback"));
  // A table as error value has no text, so the log names its type instead.
  EXPECT_FALSE(Function("function() error({}) end").Call());
  EXPECT_TRUE(log_.Contains("(error object is a table value)"));
}

TEST_F(RefTest, AHandleKeepsItsValueUntilReleasedOnce) {
  PushWatched();
  lua_getglobal(L, "watched");
  ValueRef held = ValueRef::FromStack(L, -1);
  lua_pop(L, 1);
  // With the stack slot popped and the global cleared, the handle is the last thing that keeps the
  // userdata alive.
  Run("watched = nil");
  EXPECT_FALSE(Collected());
  ValueRef moved = std::move(held);
  EXPECT_FALSE(held.Valid());
  held.Release();  // a moved-from handle has nothing to release
  EXPECT_FALSE(Collected());
  moved.Release();
  // The second Release finds an empty handle and does nothing.
  moved.Release();
  EXPECT_TRUE(Collected());
}

TEST_F(RefTest, HandlesOutlivingTheirStateForgetTheirReference) {
  auto other = std::make_unique<State>();
  // A second state beside the fixture's, so that it can be closed in the middle of the test.
  lua_State* S = other->L();
  luaL_dostring(S, "function f() return 1 end t = {}");
  lua_getglobal(S, "f");
  FunctionRef f = FunctionRef::FromStack(S, -1);
  lua_getglobal(S, "t");
  TableRef t = TableRef::FromStack(S, -1);
  lua_pop(S, 2);
  ASSERT_TRUE(f && t);
  // Closes the state while f and t still refer to it. From here on each operation has to answer
  // from the handle alone, as S no longer points to a live state.
  other.reset();
  EXPECT_FALSE(f.Valid());
  EXPECT_FALSE(f.Call());
  // A start value other than 0 shows that Invoke resets the result even when it cannot call.
  int r = 7;
  EXPECT_FALSE(f.Invoke(r));
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(t.GetFunction("x"));
  t.Release();
}  // f is destroyed here, long after its state

TEST_F(RefTest, GlobalPathsAndTableFieldsAreReadProtected) {
  EXPECT_TRUE(FunctionRef::FromGlobalPath(L, "gh.setpeer"));
  EXPECT_FALSE(FunctionRef::FromGlobalPath(L, "gh.nothing"));
  // The walk along the dots ends with an empty handle at the first name that is missing, and does
  // not raise for indexing nil.
  EXPECT_FALSE(FunctionRef::FromGlobalPath(L, "nothing.at.all"));
  EXPECT_FALSE(FunctionRef::FromGlobalPath(L, "gh"));  // a table, not a function
  // Reading an absent key of `trap` raises, so the lookups through it must catch the error and
  // answer an empty handle.
  Run("trap = setmetatable({}, {__index = function() error('no reading') end})");
  EXPECT_FALSE(FunctionRef::FromGlobalPath(L, "trap.x"));

  // `peer` has no Hit of its own. It is found only if the lookup follows __index, as a derived
  // table needs.
  Run("Base = {Hit = function() return 'base' end} peer = setmetatable({}, {__index = Base})");
  lua_getglobal(L, "peer");
  TableRef peer = TableRef::FromStack(L, -1);
  lua_getglobal(L, "trap");
  TableRef trap = TableRef::FromStack(L, -1);
  lua_pop(L, 2);
  std::string hit;
  EXPECT_TRUE(peer.GetFunction("Hit").Invoke(hit));
  EXPECT_EQ(hit, "base");
  EXPECT_FALSE(peer.GetFunction("Miss"));
  EXPECT_FALSE(trap.GetFunction("x"));
}

TEST_F(RefTest, AValueFromACoroutineBelongsToTheMainThread) {
  FunctionRef keep;
  // When Lua calls Keep inside a coroutine, `co` is that coroutine's own lua_State and not the
  // fixture's L.
  Binder(state_).Root().Function("Keep", [&keep](lua_State* co) {
    keep = FunctionRef::FromStack(co, 1);
    return 0;
  });
  // The coroutine is left suspended, dropped and collected before the call below. A handle that
  // had stored `co` would then call through a thread that is gone.
  Run("local co = coroutine.create(function() Keep(function() return 'kept' end) coroutine.yield() "
      "end) "
      "coroutine.resume(co) co = nil collectgarbage()");
  std::string value;
  EXPECT_TRUE(keep.Invoke(value));
  EXPECT_EQ(value, "kept");
}

}  // namespace
}  // namespace gh::lua
