// Routines started from Lua on the virtual clock (on both Lua flavours:
// coroutines differ most between them): each kind of wait, a
// routine waiting for another, errors with their traceback, stopping from
// either side, and a state that closes under a running routine.
#include <memory>
#include <string>

#include "platform/engine/lua_engine.h"
#include "platform/engine/script_routine.h"
#include "platform/engine/world.h"
#include "platform/lua/lua_fixture.h"

namespace gh {
namespace {

using lua::testing::HasSubstr;

class ScriptRoutineTest : public lua::testing::LuaTest {
 protected:
  ScriptRoutineTest() {
    lua_pushlightuserdata(L, &world);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
    lua::Binder b(state_);
    RegisterApplicationLua(b);
    RegisterRoutineLua(b);
  }

  void Tick(int frames = 1, double dt = 0.125) {
    for (int i = 0; i < frames; ++i) world.Tick(dt);
  }
  std::string Steps() { return Eval<std::string>("table.concat(steps, ' ')"); }

  World world;
};

TEST_F(ScriptRoutineTest, EachWaitResumesWhenItIsOver) {
  world.SetTimeScale(0.5f);  // game time runs at half the real time
  Run(R"lua(
    local R = Engine.Routine
    steps = {}
    local function mark(s) steps[#steps + 1] = s .. "@" .. Engine.Time.frameCount end
    r = R.Start(function(a, b)
      mark(a .. b)
      coroutine.yield()
      mark("yield")
      R.WaitForFrames(3)
      mark("frames")
      R.WaitForSeconds(0.25)        -- game time: 4 frames of 0.0625
      mark("seconds")
      R.WaitForRealSeconds(0.25)    -- real time: 2 frames of 0.125
      mark("real")
      local n = 0
      R.WaitUntil(function() n = n + 1 return n == 3 end)
      mark("until")
    end, "a", "b")
  )lua");
  EXPECT_EQ(Steps(), "ab@0");  // ran at once up to its first wait
  Tick(20);
  EXPECT_EQ(Steps(), "ab@0 yield@1 frames@4 seconds@8 real@10 until@12");
  EXPECT_FALSE(Eval<bool>("r.isRunning"));
}

TEST_F(ScriptRoutineTest, WaitForAnotherRoutineAndHostSideHandles) {
  Run(R"lua(
    local R = Engine.Routine
    steps = {}
    slow = R.Start(function() R.WaitForFrames(5) steps[#steps + 1] = "slow" end)
    waiter = R.Start(function() R.WaitFor(slow) steps[#steps + 1] = "waiter" end)
    quick = R.Start(function() steps[#steps + 1] = "quick" end)
  )lua");
  EXPECT_FALSE(Eval<bool>("quick.isRunning"));  // ended within Start
  lua_getglobal(L, "slow");
  auto slow = lua::Get<std::shared_ptr<ScriptRoutine>>(L, -1);
  lua_pop(L, 1);
  ASSERT_TRUE(slow);
  EXPECT_TRUE(slow->IsRunning());
  Tick(4);
  EXPECT_EQ(Steps(), "quick");
  Tick(2);
  EXPECT_EQ(Steps(), "quick slow waiter");
  EXPECT_FALSE(slow->IsRunning());
  EXPECT_FALSE(slow->Stop());
}

TEST_F(ScriptRoutineTest, StoppedRoutinesGoNoFurther) {
  Run(R"lua(
    local R = Engine.Routine
    steps = {}
    a = R.Start(function() R.WaitForFrames(2) steps[#steps + 1] = "a" end)
    b = R.Start(function() steps[#steps + 1] = "b1" coroutine.yield() b:Stop() coroutine.yield() steps[#steps + 1] = "b2" end)
    assert(a:Stop() and not a:Stop())
  )lua");
  Tick(5);
  EXPECT_EQ(Steps(), "b1");
  EXPECT_FALSE(Eval<bool>("a.isRunning or b.isRunning"));
}

TEST_F(ScriptRoutineTest, AnErrorEndsTheRoutineAndIsLoggedWithItsTraceback) {
  Run(R"lua(
    local function inner() Engine.Routine.WaitForFrames(1) error("broken step") end
    r = Engine.Routine.Start(function() inner() end)
  )lua");
  Tick(2);
  EXPECT_FALSE(Eval<bool>("r.isRunning"));
  EXPECT_EQ(log_.Count(LogLevel::Error, "broken step", "Lua"), 1u);
  EXPECT_TRUE(log_.Contains("stack traceback:"));
  EXPECT_TRUE(log_.Contains("in function 'inner'"));
}

TEST_F(ScriptRoutineTest, WrongUsesRaiseIntoTheScript) {
  EXPECT_THAT(ErrorOf("Engine.Routine.Start(42)"),
              HasSubstr("invalid arguments to method: Engine.Routine.Start"));
  EXPECT_THAT(ErrorOf("Engine.Routine.WaitForSeconds(1)"), HasSubstr("yield"));  // not in a routine
  Run(R"lua(
    r = Engine.Routine.Start(function() Engine.Routine.WaitForSeconds("soon") end)
    w = Engine.Routine.Start(function() Engine.Routine.WaitFor(nil) end)
  )lua");
  EXPECT_FALSE(Eval<bool>("r.isRunning or w.isRunning"));
  EXPECT_EQ(log_.Count(LogLevel::Error, "WaitForSeconds takes a number of seconds"), 1u);
  EXPECT_EQ(log_.Count(LogLevel::Error, "WaitFor takes a routine"), 1u);
}

// A routine can outlive its Lua state: it ends at its next step without
// touching Lua (AddressSanitizer would see any use of the closed state).
TEST(ScriptRoutineState, ARoutineOfAClosedStateEndsQuietly) {
  World world;
  std::shared_ptr<ScriptRoutine> routine;
  {
    lua::State state;
    lua_pushlightuserdata(state.L(), &world);
    lua_setfield(state.L(), LUA_REGISTRYINDEX, "gamehost.world");
    lua::Binder b(state);
    RegisterRoutineLua(b);
    std::string error;
    ASSERT_TRUE(state.DoString(
        "r = Engine.Routine.Start(function() while true do coroutine.yield() end end)", "test",
        error))
        << error;
    lua_getglobal(state.L(), "r");
    routine = lua::Get<std::shared_ptr<ScriptRoutine>>(state.L(), -1);
    lua_pop(state.L(), 1);
    world.Tick(0.125);
    ASSERT_TRUE(routine->IsRunning());
  }
  world.Tick(0.125);
  EXPECT_FALSE(routine->IsRunning());
}

}  // namespace
}  // namespace gh
