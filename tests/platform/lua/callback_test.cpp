// Callbacks made from Lua functions and factories, and events with + and -.
#include <string>
#include <vector>

#include "platform/engine/object.h"
#include "platform/lua/lua_fixture.h"

namespace gh::lua {
namespace {

using testing::EndsWith;
using testing::LuaTest;

// Converts Lua functions into typed host callbacks and lets scripts add and remove handlers on
// host events, checking both directions. FromLua evaluates an expression and gives C++ a callback
// to call, while Run executes scripts that change events which C++ then raises. The fixture binds
// four callback kinds, an event shared by the tests, an event on each Button, and a host function
// that stores its argument in kept_. Callbacks are compared through their ids, which is also how a
// handler is found again for removal.
struct Button : Object {
  Event<void(int)> OnClick;
};

Event<void(std::int16_t, Bytes)> messageReceived;

class CallbackTest : public LuaTest {
 protected:
  void SetUp() override {
    // The event lives at namespace scope and outlasts each test's state, so handlers left by an
    // earlier test would otherwise be counted and called here.
    messageReceived.Clear();
    Binder b(state_);
    b.Module("System")
        .CallbackKind<void()>("Action")
        .CallbackKind<bool(int)>("Predicate_int")
        .CallbackKind<int(int)>("Func_int_int")
        .CallbackKind<void(std::int16_t, Bytes)>("Action_short_bytes");
    b.Module("Test").StaticClass("Net").Event("OnMessageReceived", &messageReceived);
    b.Module("Test").Class<Button>("Button").Event("OnClick", &Button::OnClick);
    // The parameter type decides what a script may pass: a plain Lua function converts, while a
    // callback object of another kind raises an error in the script.
    b.Module("Test").StaticClass("Host").Function("Keep",
                                                  [this](Callback<bool(int)> cb) { kept_ = cb; });
  }

  // Compiles "return <expression>", runs it for one result and converts the value on top of the
  // stack. The conversion has to come before the pop, while the value is still on the stack. The
  // expression must compile and run without an error, because lua_call is unprotected.
  template <class Sig>
  Callback<Sig> FromLua(std::string_view expression) {
    std::string chunk = "return " + std::string(expression);
    luaL_loadbuffer(L, chunk.data(), chunk.size(), "cb");
    lua_call(L, 0, 1);
    Callback<Sig> cb = Get<Callback<Sig>>(L, -1);
    lua_pop(L, 1);
    return cb;
  }

  Callback<bool(int)> kept_;
};

TEST_F(CallbackTest, APlainFunctionIsACallbackWithThatFunctionsIdentity) {
  Run("function even(n) return n % 2 == 0 end function odd(n) return n % 2 == 1 end");
  auto a = FromLua<bool(int)>("even");
  auto b = FromLua<bool(int)>("even");
  auto c = FromLua<bool(int)>("odd");
  EXPECT_TRUE(a(4));
  EXPECT_FALSE(a(3));
  // a and b come from two separate conversions, so equal ids show that identity follows the Lua
  // function and not the callback object.
  EXPECT_TRUE(a.SameAs(b.id()));
  EXPECT_FALSE(a.SameAs(c.id()));
  // Pushed back, it is the function itself.
  Push(L, a);
  lua_setglobal(L, "back");
  EXPECT_TRUE(Eval<bool>("rawequal(back, even)"));
}

TEST_F(CallbackTest, FactoriesMakeCallbacksWithOrWithoutSelfAndDoNothingWithoutAFunction) {
  // A missing argument and an explicit nil both give a callback without a function. Calling it
  // returns the default of its result type: false for bool, 0 for int.
  EXPECT_FALSE(FromLua<bool(int)>("System.Predicate_int()")(1));
  EXPECT_EQ(FromLua<int(int)>("System.Func_int_int(nil)")(5), 0);
  FromLua<void()>("System.Action()")();

  Run("seen = {} obj = {name = 'obj'} "
      "function onMessage(self, id, body) seen[#seen + 1] = self.name .. ':' .. id .. ':' .. #body "
      "end");
  auto withSelf = FromLua<void(std::int16_t, Bytes)>("System.Action_short_bytes(onMessage, obj)");
  withSelf(-3, Bytes{1, 0, 2});
  // The bound object arrives ahead of the host's arguments. The length of body is 3 because the
  // zero byte in the middle counts like the others.
  EXPECT_EQ(Eval<std::string>("seen[1]"), "obj:-3:3");
  auto again = FromLua<void(std::int16_t, Bytes)>("System.Action_short_bytes(onMessage, obj)");
  // Each {} is a new table, so the function matches but self does not; identity covers the pair.
  auto otherSelf = FromLua<void(std::int16_t, Bytes)>("System.Action_short_bytes(onMessage, {})");
  EXPECT_TRUE(withSelf.SameAs(again.id()));
  EXPECT_FALSE(withSelf.SameAs(otherSelf.id()));

  // Callback objects are callable from Lua too, and print their kind.
  EXPECT_EQ(Eval<int>("System.Func_int_int(function(n) return n * 3 end)(4)"), 12);
  EXPECT_NE(Eval<std::string>("tostring(System.Func_int_int())").find("System.Func_int_int"),
            std::string::npos);
}

TEST_F(CallbackTest, AWrongKindIsRejectedAndLuaErrorsInCallbacksAreLogged) {
  EXPECT_NE(ErrorOf("Test.Host.Keep(System.Func_int_int())").find("System.Predicate_int expected"),
            std::string::npos);
  Run("Test.Host.Keep(function(n) error('bad predicate ' .. n) end)");
  // Keep accepted the function, and its error only arises now, when C++ calls it. The caller gets
  // the default false and the message goes to the log.
  EXPECT_FALSE(kept_(9));
  EXPECT_EQ(log_.Count(LogLevel::Error, "bad predicate 9"), 1u);
  Run("Test.Host.Keep(System.Predicate_int(function(self, n) return self.limit < n end, {limit = "
      "2}))");
  // With limit 2, the test 2 < 3 holds and 2 < 1 does not.
  EXPECT_TRUE(kept_(3));
  EXPECT_FALSE(kept_(1));
}

TEST_F(CallbackTest, EventsTakeHandlersByPlusMinusAndAssignment) {
  Run("log = {} function a(id, body) log[#log + 1] = 'a' .. id .. body end "
      "function b(id, body) log[#log + 1] = 'b' .. id end "
      "Test.Net.OnMessageReceived = Test.Net.OnMessageReceived + a "
      "Test.Net.OnMessageReceived = Test.Net.OnMessageReceived + b");
  EXPECT_EQ(messageReceived.Count(), 2u);
  messageReceived(5, Bytes{'h', 'i'});
  // Handlers run in the order they were added. The first joins id and body into "a5hi"; the second
  // leaves the body out.
  EXPECT_EQ(Eval<std::string>("table.concat(log, ',')"), "a5hi,b5");
  Run("Test.Net.OnMessageReceived = Test.Net.OnMessageReceived - a");  // the same function again
                                                                       // removes it
  EXPECT_EQ(Eval<int>("Test.Net.OnMessageReceived:Count()"), 1);
  Run("Test.Net.OnMessageReceived = Test.Net.OnMessageReceived - function() end");  // never added:
                                                                                    // nothing
  EXPECT_EQ(messageReceived.Count(), 1u);
  Run("log = {} Test.Net.OnMessageReceived = a");  // assignment replaces the handlers
  messageReceived(7, Bytes{});
  EXPECT_EQ(Eval<std::string>("table.concat(log, ',')"), "a7");
  Run("Test.Net.OnMessageReceived = nil");
  EXPECT_TRUE(messageReceived.Empty());
}

TEST_F(CallbackTest, AHandlerMayRemoveItselfWhileTheEventIsRaised) {
  // The last line groups from the left, so the result of adding once must itself accept another +.
  Run("calls = 0 function once() calls = calls + 1 "
      "Test.Net.OnMessageReceived = Test.Net.OnMessageReceived - once end "
      "function stays() calls = calls + 10 end "
      "Test.Net.OnMessageReceived = Test.Net.OnMessageReceived + once + stays");
  messageReceived(1, Bytes{});
  messageReceived(1, Bytes{});
  // The first raise adds 1 and then 10, so stays must run even though once has just removed
  // itself. The second reaches only stays: 11 + 10 = 21.
  EXPECT_EQ(Eval<int>("calls"), 21);
}

TEST_F(CallbackTest, InstanceEventsCheckTheirObject) {
  auto button = std::make_unique<Button>();
  Push(L, button.get());
  lua_setglobal(L, "button");
  Run("clicks = 0 button.OnClick = button.OnClick + function(n) clicks = clicks + n end");
  button->OnClick(2);
  EXPECT_EQ(Eval<int>("clicks"), 2);
  // ev keeps the event apart from its button. After the reset, the two checks therefore take
  // different paths: assignment through the destroyed object, and + on an event whose owner is
  // gone.
  Run("ev = button.OnClick");
  button.reset();
  EXPECT_THAT(ErrorOf("button.OnClick = nil"), EndsWith("attempt to use a destroyed Test.Button"));
  EXPECT_NE(ErrorOf("ev = ev + print").find("destroyed object"), std::string::npos);
}

TEST_F(CallbackTest, HandlesHeldByTheHostOutliveTheState) {
  auto other = std::make_unique<State>();
  luaL_dostring(other->L(), "function f() return true end");
  lua_getglobal(other->L(), "f");
  auto cb = Get<Callback<bool(int)>>(other->L(), -1);
  // This handler belongs to the second state but sits in an event that outlives it, so the raise
  // after the reset must cope with a handler whose state is closed.
  messageReceived.Add(Get<Callback<void(std::int16_t, Bytes)>>(other->L(), -1));
  EXPECT_TRUE(cb(1));
  other.reset();
  EXPECT_FALSE(cb(1));  // the state is gone: the default answer, no Lua touched
  messageReceived(1, Bytes{});
  messageReceived.Clear();
}

}  // namespace
}  // namespace gh::lua
