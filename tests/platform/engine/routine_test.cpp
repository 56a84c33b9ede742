/*
 * Runs coroutines on a world's scheduler, stepping it by hand with Tick, and checks when each kind
 * of wait lets a routine go on and what ends one early. Start runs a routine straight away up to
 * its first wait; later steps happen inside Tick. The lambdas capture by reference, so the logs,
 * flags and the lambda objects themselves must outlive the routines made from them.
 */
#include <gtest/gtest.h>

#include "platform/engine/world.h"

namespace gh::routine_test {
namespace {

constexpr double kFrame = 1.0 / 60;

TEST(Routine, WaitsCountFramesAndBothClocks) {
  World world;
  world.SetTimeScale(0.5f);
  std::vector<std::string> log;
  auto routine = [&]() -> Routine {
    log.push_back("begin");
    co_await NextFrame{};
    log.push_back("frame");
    co_await Seconds{0.5};  // one real second at half speed
    log.push_back("game");
    co_await RealSeconds{0.25};
    log.push_back("real");
  };
  world.routines().Start(routine());
  EXPECT_EQ(log, (std::vector<std::string>{"begin"}));
  world.Tick(kFrame);
  EXPECT_EQ(log.back(), "frame");
  // Taken right after the tick that logged "frame", because the Seconds wait begins in that same
  // step.
  double startReal = world.time().unscaledTime;
  while (log.back() != "game") world.Tick(kFrame);
  // A wait can only end on a tick, so it may run over by up to one frame; the 1e-9 absorbs
  // rounding.
  EXPECT_NEAR(world.time().unscaledTime - startReal, 1.0, kFrame + 1e-9);
  startReal = world.time().unscaledTime;
  while (log.back() != "real") world.Tick(kFrame);
  EXPECT_NEAR(world.time().unscaledTime - startReal, 0.25, kFrame + 1e-9);
  EXPECT_EQ(world.routines().Count(), 0u);
}

TEST(Routine, UntilAndChildRoutines) {
  World world;
  bool ready = false;
  std::vector<int> log;
  auto child = [&]() -> Routine {
    log.push_back(2);
    co_await NextFrame{};
    co_await NextFrame{};
    log.push_back(3);
  };
  auto parent = [&]() -> Routine {
    log.push_back(1);
    co_await child();
    log.push_back(4);
    co_await Until{[&] { return ready; }};
    log.push_back(5);
  };
  world.routines().Start(parent());
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  // The child's two waits fit in four ticks with room to spare, and 5 is still missing because
  // ready is false.
  for (int i = 0; i < 4; ++i) world.Tick(kFrame);
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4}));
  ready = true;
  world.Tick(kFrame);
  EXPECT_EQ(log.back(), 5);
}

TEST(Routine, StoppingFromInsideAndStaleHandles) {
  World world;
  int steps = 0;
  // Assigned only after Start returns, when the first step has already run; Stop reads it at step
  // 3, two ticks later.
  RoutineHandle self;
  auto routine = [&]() -> Routine {
    for (;;) {
      ++steps;
      if (steps == 3) world.routines().Stop(self);  // stops itself at its next wait
      co_await NextFrame{};
    }
  };
  self = world.routines().Start(routine());
  for (int i = 0; i < 5; ++i) world.Tick(kFrame);
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(world.routines().Stop(self));
  EXPECT_FALSE(world.routines().IsRunning(self));
}

TEST(Routine, StoppingAParentStopsItsChild) {
  World world;
  int childSteps = 0;
  auto child = [&]() -> Routine {
    for (;;) {
      ++childSteps;
      co_await NextFrame{};
    }
  };
  auto parent = [&]() -> Routine { co_await child(); };
  RoutineHandle h = world.routines().Start(parent());
  world.Tick(kFrame);
  EXPECT_TRUE(world.routines().Stop(h));
  int before = childSteps;
  world.Tick(kFrame);
  EXPECT_EQ(childSteps, before);
  EXPECT_EQ(world.routines().Count(), 0u);
}

TEST(Routine, OwnedRoutinesEndWithBehaviourOrDeactivation) {
  World world;
  struct Runner : Behaviour {
    int ticks = 0;
    Routine Loop() {
      for (;;) {
        ++ticks;
        co_await NextFrame{};
      }
    }
  };
  GameObject& go = world.CreateGameObject();
  Runner& r = go.AddComponent<Runner>();
  r.StartRoutine(r.Loop());
  world.Tick(kFrame);
  go.SetActive(false);
  int ticks = r.ticks;
  world.Tick(kFrame);
  EXPECT_EQ(r.ticks, ticks);
  go.SetActive(true);
  // A fresh loop, so that destroying the object has a running routine to end.
  r.StartRoutine(r.Loop());
  // Destruction waits for the end of the frame, hence the Tick before counting.
  world.Destroy(go);
  world.Tick(kFrame);
  EXPECT_EQ(world.routines().Count(), 0u);
}

TEST(Routine, ExceptionEndsOnlyThatRoutine) {
  World world;
  auto bad = []() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("broken step");
  };
  world.routines().Start(bad());
  EXPECT_NO_THROW(world.Tick(kFrame));
  EXPECT_EQ(world.routines().Count(), 0u);
}

}  // namespace
}  // namespace gh::routine_test
