// The watchdog on a real Lua state: which calls it ends, and what the
// script and the host see when it does.
#include "app/watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/lua/globals.h"
#include "platform/lua/state.h"

namespace Game {
namespace {

using Clock = std::chrono::steady_clock;

int Noop(lua_State*) {
  return 0;
}

class WatchdogTest : public testing::Test {
 protected:
  void Start(double callLimit) {
    Watchdog::Settings settings;
    settings.callLimit = callLimit;
    watchdog_ = std::make_unique<Watchdog>(settings);
    state_ = std::make_unique<gh::lua::State>();
    watchdog_->Attach(*state_);
    lua_pushcfunction(state_->L(), Noop);
    gh::lua::SetGlobalRaw(state_->L(), "noop");
    // The hook never runs inside code LuaJIT has compiled (the runner's
    // last resort covers that): these tests are about interpreted code.
    ASSERT_TRUE(state_->DoString("if jit then jit.off() end"));
    ASSERT_TRUE(state_->DoString("function spin() while true do noop() end end"));
  }

  // The error of a chunk ("" when it succeeded).
  std::string Run(const std::string& chunk) {
    std::string error;
    return state_->DoString(chunk, "test", error) ? "" : error;
  }

  std::unique_ptr<Watchdog> watchdog_;  // outlives the state it watches
  std::unique_ptr<gh::lua::State> state_;
};

TEST_F(WatchdogTest, EndsALongCallWithAnErrorNamingTheFunction) {
  Start(0.2);
  std::string error;
  EXPECT_FALSE(state_->CallGlobal("spin", error));
  EXPECT_NE(
      error.find("script call ran longer than 0.2 s (--script-timeout), ended by the watchdog"),
      std::string::npos)
      << error;
  EXPECT_NE(error.find("function 'spin' ([string \"chunk\"]:1)"), std::string::npos) << error;
  EXPECT_NE(error.find("stack traceback"), std::string::npos) << error;
  EXPECT_EQ(watchdog_->EndedCalls(), 1);
  // The state works on: the next call is a new one with the whole bound.
  EXPECT_EQ(Run("local s = 0 for i = 1, 1000 do s = s + i end x = s"), "");
}

TEST_F(WatchdogTest, ACallThatCatchesTheErrorIsStillEnded) {
  Start(0.2);
  std::string error = Run("while true do pcall(spin) end");
  EXPECT_NE(error.find("ended by the watchdog"), std::string::npos) << error;
  error = Run("local co = coroutine.wrap(function() while true do noop() end end) co()");
  EXPECT_NE(error.find("ended by the watchdog"), std::string::npos) << error;
}

// The bound is per call: many short calls add up to far more than it.
TEST_F(WatchdogTest, ShortCallsAreNotEnded) {
  Start(1);
  ASSERT_EQ(Run("function short() local until_ = os.clock() + 0.005 while os.clock() < until_ do "
                "noop() end end"),
            "");
  auto until = Clock::now() + std::chrono::milliseconds(2500);
  std::string error;
  while (Clock::now() < until) ASSERT_TRUE(state_->CallGlobal("short", error)) << error;
  EXPECT_EQ(watchdog_->EndedCalls(), 0);
}

// inner(): a host function that runs a chunk of its own, 0.1 s long.
int Inner(lua_State* L) {
  auto& state = *static_cast<gh::lua::State*>(lua_touserdata(L, lua_upvalueindex(1)));
  std::string error;
  if (!state.DoString("local until_ = os.clock() + 0.1 while os.clock() < until_ do noop() end",
                      "inner", error))
    return luaL_error(L, "%s", error.c_str());
  return 0;
}

// Nested calls (host to Lua to host to Lua) are one script call.
TEST_F(WatchdogTest, NestedCallsCountAsTheOuterCall) {
  Start(0.3);
  lua_pushlightuserdata(state_->L(), state_.get());
  lua_pushcclosure(state_->L(), Inner, 1);
  gh::lua::SetGlobalRaw(state_->L(), "inner");
  std::string error = Run("for i = 1, 100 do inner() end");
  EXPECT_NE(error.find("ended by the watchdog"), std::string::npos) << error;
}

TEST_F(WatchdogTest, DeadlineEndsTheCallInProgressWithoutABound) {
  Start(0);
  ASSERT_EQ(Run("local until_ = os.clock() + 0.5 while os.clock() < until_ do noop() end"), "");
  watchdog_->SetDeadline(Clock::now() + std::chrono::milliseconds(200), "the test's limit");
  std::string error;
  EXPECT_FALSE(state_->CallGlobal("spin", error));
  EXPECT_NE(error.find("was still running when the test's limit was over"), std::string::npos)
      << error;
  watchdog_->SetDeadline(std::nullopt);
  EXPECT_EQ(Run("local until_ = os.clock() + 0.5 while os.clock() < until_ do noop() end"), "");
}

}  // namespace
}  // namespace Game
