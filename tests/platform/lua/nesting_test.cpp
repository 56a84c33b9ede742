// Recursion through the host and through coroutines ends in a Lua error at a
// fixed depth instead of overflowing the C stack, and the state goes on.
#include <string>

#include "platform/lua/lua_fixture.h"
#include "platform/lua/nesting.h"

namespace gh::lua {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::LuaTest;

Event<void(int)> raised;

class NestingTest : public LuaTest {
 protected:
  void SetUp() override {
    raised.Clear();
    Binder b(state_);
    b.Module("System").CallbackKind<void()>("Action");
    b.Module("Test")
        .StaticClass("Host")
        .Function("Call", [](Callback<void()> f) { f(); })
        .Function("Raise", [](int n) { raised(n); })
        .Event("Raised", &raised);
  }
};

TEST_F(NestingTest, HostReentryStopsAtTheLimitWithOneLoggedErrorAndTheStateGoesOn) {
  struct Case {
    const char* name;
    const char* script;  // recursion that counts its levels in `depth`
  };
  const Case cases[] = {
      {"callback passed to the host",
       "local function f() depth = depth + 1 Test.Host.Call(f) end Test.Host.Call(f)"},
      {"callback object calling itself",
       "local cb cb = System.Action(function() depth = depth + 1 cb() end) cb()"},
      {"event listener raising its own event",
       "Test.Host.Raised = function(n) depth = depth + 1 Test.Host.Raise(n) end "
       "Test.Host.Raise(1)"},
      {"inside a coroutine, through resumes and host calls",
       "local function f() depth = depth + 1 Test.Host.Call(function() "
       "coroutine.wrap(f)() end) end coroutine.wrap(f)()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    for (int round = 0; round < 2; ++round) {  // the count is back to zero afterwards
      Run(std::string("depth = 0 ") + c.script);
      // The reference interpreter's own C-call limit, which also counts the
      // calls inside each level, may come first.
      EXPECT_LE(Eval<int>("depth"), kMaxNesting);
      EXPECT_GE(Eval<int>("depth"), kMaxNesting / 4);
    }
    EXPECT_EQ(log_.Count(LogLevel::Error), 2u);
    EXPECT_EQ(log_.Count(LogLevel::Error, "stack overflow"), 2u);
    EXPECT_EQ(state_.AliveToken()->nesting, 0);
  }
  EXPECT_EQ(Eval<int>("(function() local n = 0 Test.Host.Call(function() n = 7 end) return n "
                      "end)()"),
            7);
}

TEST_F(NestingTest, CoroutinesResumingCoroutinesStopAtTheLimitLikeLua) {
  Run(R"(
    depth = 0
    local function viaResume()
      depth = depth + 1
      local ok, e = coroutine.resume(coroutine.create(viaResume))
      if not ok then error(e, 0) end
    end
    ok, message = pcall(viaResume)
  )");
  // The first level runs outside any coroutine; the reference interpreter's
  // own limit may come first.
  EXPECT_LE(Eval<int>("depth"), kMaxNesting + 1);
  EXPECT_GE(Eval<int>("depth"), kMaxNesting / 4);
  EXPECT_TRUE(Eval<bool>("ok == false and message == 'C stack overflow'"));
  Run(R"(
    depth = 0
    local function viaWrap() depth = depth + 1 coroutine.wrap(viaWrap)() end
    ok, message = pcall(viaWrap)
  )");
  EXPECT_LE(Eval<int>("depth"), kMaxNesting + 1);
  EXPECT_GE(Eval<int>("depth"), kMaxNesting / 4);
  EXPECT_THAT(Eval<std::string>("message"), EndsWith("C stack overflow"));
  EXPECT_EQ(state_.AliveToken()->nesting, 0);

  // Coroutines themselves behave as Lua's: values in and out, yields, errors
  // with the caller's position added by wrap, dead coroutines.
  EXPECT_TRUE(Eval<bool>(R"((function()
    local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end)
    local ok1, x = coroutine.resume(co, 1)
    local ok2, y = coroutine.resume(co, 10)
    local ok3, dead = coroutine.resume(co)
    local gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)
    return ok1 and x == 2 and ok2 and y == 20 and not ok3 and
           dead == 'cannot resume dead coroutine' and gen() + gen() + gen() == 6
  end)())"));
  EXPECT_EQ(ErrorOf("coroutine.wrap(function() error('boom') end)()"),
            "[string \"eval\"]:1: [string \"eval\"]:1: boom");
  EXPECT_THAT(ErrorOf("local f = coroutine.wrap(function() end) f() f()"),
              HasSubstr("cannot resume dead coroutine"));
}

}  // namespace
}  // namespace gh::lua
