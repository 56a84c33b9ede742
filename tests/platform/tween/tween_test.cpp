/*
 * Drives move, value, delayed-call and sequence tweens through a world's ticks and checks the
 * values, callbacks and live tween count they leave. Each test builds its own world, so no state
 * passes between tests. Tweens advance as the helper ticks the world, except where a kill with
 * completion finishes them at once.
 */
#include <gtest/gtest.h>

#include "platform/engine/world.h"

namespace gh::tween_test {
namespace {

constexpr double kFrame = 1.0 / 60;

// The time is rounded to whole frames, so 0.25 s is 15 ticks; truncating could lose a frame when
// the quotient falls just under 15.
void RunFor(World& world, double seconds) {
  int frames = static_cast<int>(std::lround(seconds / kFrame));
  for (int i = 0; i < frames; ++i) world.Tick(kFrame);
}

TEST(Tween, MoveReachesTargetOnTimeAndCompletesOnce) {
  World world;
  GameObject& go = world.CreateGameObject();
  go.transform().SetPosition({0, 0, 0});
  int completed = 0;
  world.tweens().Move(go.transform(), {6, 0, 0}, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
    ++completed;
  });
  RunFor(world, 0.25);
  EXPECT_NEAR(go.transform().position().x, 3.0f, 1e-3);
  RunFor(world, 0.25);
  EXPECT_FLOAT_EQ(go.transform().position().x, 6.0f);
  RunFor(world, 0.5);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(world.tweens().Count(), 0u);
}

// The move must read its start when the delay ends, not when it is created. From 5 toward 10, half
// of the one second gives 7.5; a start of 0 would give 5.
TEST(Tween, DelayTakesStartValueWhenItStarts) {
  World world;
  GameObject& go = world.CreateGameObject();
  world.tweens().LocalMove(go.transform(), {0, 10, 0}, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);
  go.transform().SetLocalPosition({0, 5, 0});  // moved before the delay ends
  RunFor(world, 0.5);
  EXPECT_FLOAT_EQ(go.transform().localPosition().y, 5.0f);
  RunFor(world, 0.5);
  EXPECT_NEAR(go.transform().localPosition().y, 7.5f, 1e-3);
}

TEST(Tween, KillByTargetWithAndWithoutCompletion) {
  World world;
  GameObject& a = world.CreateGameObject();
  GameObject& b = world.CreateGameObject();
  bool aDone = false, bDone = false;
  world.tweens().Move(a.transform(), {1, 0, 0}, 1).OnComplete([&] { aDone = true; });
  world.tweens().Move(b.transform(), {1, 0, 0}, 1).OnComplete([&] { bDone = true; });
  world.Tick(kFrame);
  EXPECT_EQ(world.tweens().Kill(&a.transform()), 1);
  // Passing true puts the target at its end value and runs the completion before returning, with
  // no further tick.
  EXPECT_EQ(world.tweens().Kill(&b.transform(), true), 1);
  EXPECT_FALSE(aDone);
  EXPECT_TRUE(bDone);
  EXPECT_FLOAT_EQ(b.transform().position().x, 1.0f);
  EXPECT_EQ(world.tweens().Kill(&a.transform()), 0);
}

TEST(Tween, CompletionCallbackMayClearTheHandleBeingKilled) {
  World world;
  TweenHandle handle;
  bool completed = false;
  // The callback overwrites the very handle whose Kill is still running, so Kill must not depend
  // on the handle's content once the callback has run.
  handle = world.tweens().DelayedCall(1, [&] {
    completed = true;
    handle = {};
  });
  EXPECT_TRUE(handle.Kill(true));
  EXPECT_TRUE(completed);
  EXPECT_EQ(world.tweens().Count(), 0u);
}

// Kill and KillAll hold the tween whose completion runs: a completion that
// kills tweens itself must not erase it under them.
TEST(Tween, CompletionsMayKillTweensWhileTweensAreKilled) {
  World world;
  GameObject& go = world.CreateGameObject();
  int completions = 0;
  // KillAll without true drops the other tweens without running their completions, so this
  // callback does not set itself off again.
  auto killEverything = [&] {
    ++completions;
    world.tweens().KillAll();
  };
  world.tweens().Move(go.transform(), {1, 0, 0}, 1).OnComplete(killEverything);
  world.tweens().Move(go.transform(), {2, 0, 0}, 1).OnComplete(killEverything);
  EXPECT_EQ(world.tweens().Kill(&go.transform(), true), 1);  // the second one is gone by then
  world.tweens().DelayedCall(1, killEverything);
  world.tweens().DelayedCall(1, killEverything);
  // The first call completed here removes the other, so one completion joins the one from Kill
  // above: 2, not 3.
  world.tweens().KillAll(true);
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(world.tweens().Count(), 0u);
}

TEST(Tween, TweenOnDestroyedObjectIsDropped) {
  World world;
  GameObject& go = world.CreateGameObject();
  TweenHandle h = world.tweens().Move(go.transform(), {1, 0, 0}, 1);
  world.Destroy(go);
  RunFor(world, 0.1);
  EXPECT_FALSE(h.IsActive());
  EXPECT_FALSE(h.Kill());
}

TEST(Tween, SequenceRunsItemsInOrderWithCallbacksAndIntervals) {
  World world;
  std::vector<std::string> log;
  float value = 0;
  auto seq = world.tweens().Sequence();
  // On the sequence's clock the value ends at 0.5 s and the interval at 0.75 s. The checks fall at
  // 0.25, 0.55 and 0.85 s, clear of both boundaries.
  seq.Append(world.tweens().Value(0, 1, 0.5f, [&](float v) { value = v; }).SetEase(Ease::Linear))
      .AppendCallback([&] { log.push_back("after value"); })
      .AppendInterval(0.25f)
      .AppendCallback([&] { log.push_back("after interval"); });
  seq.tween().OnComplete([&] { log.push_back("done"); });
  RunFor(world, 0.25);
  EXPECT_NEAR(value, 0.5f, 1e-3);
  EXPECT_TRUE(log.empty());
  RunFor(world, 0.3);
  EXPECT_FLOAT_EQ(value, 1.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"after value"}));
  RunFor(world, 0.3);
  EXPECT_EQ(log, (std::vector<std::string>{"after value", "after interval", "done"}));
  EXPECT_EQ(world.tweens().Count(), 0u);
}

TEST(Tween, DelayedCallAndEases) {
  World world;
  bool called = false;
  world.tweens().DelayedCall(0.2f, [&] { called = true; });
  RunFor(world, 0.15);
  EXPECT_FALSE(called);
  RunFor(world, 0.1);
  EXPECT_TRUE(called);
  // Whatever curve an ease takes in between, it must give 0 at 0 and 1 at 1, or tweens would miss
  // their target.
  for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
    EXPECT_FLOAT_EQ(EvaluateEase(static_cast<Ease>(e), 0), 0) << ToString(static_cast<Ease>(e));
    EXPECT_FLOAT_EQ(EvaluateEase(static_cast<Ease>(e), 1), 1) << ToString(static_cast<Ease>(e));
  }
  EXPECT_EQ(ParseEase("OutBack"), Ease::OutBack);
  EXPECT_THROW(ParseEase("Wobbly"), std::invalid_argument);
}

}  // namespace
}  // namespace gh::tween_test
