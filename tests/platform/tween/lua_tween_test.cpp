// The tweening library as scripts drive it: tweens of transforms and of
// values through getters and setters, sequences, chaining and callbacks.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/lua_engine.h"
#include "platform/engine/world.h"
#include "platform/lua/lua_fixture.h"
#include "platform/tween/lua_tween.h"

namespace gh {
namespace {

class LuaTween : public lua::testing::LuaTest {
 protected:
  LuaTween() {
    // The world is handed over through the registry, set before the scene classes are registered.
    // A light userdata is just the address: Lua does not own or free the world, which stays a
    // member of the fixture.
    lua_pushlightuserdata(L, &world_);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
    lua::Binder b(state_);
    RegisterSceneLua(b);
    RegisterTweenLua(b);
  }
  void RunFor(double seconds) {
    // Rounded, because a product that lands just under a whole number would lose a frame if
    // truncated. Time moves only through these ticks of 1/60 s, so results don't depend on the
    // machine's speed.
    const int frames = static_cast<int>(std::lround(seconds * 60));
    for (int i = 0; i < frames; ++i) world_.Tick(1.0 / 60);
  }
  World world_;
};

TEST_F(LuaTween, TransformTweensChainAndCompleteOnce) {
  // Two yoyo loops of 1 s take x from 0 to 4 and back to 0. The variables without local stay
  // visible to the later Eval calls.
  Run(R"lua(
    local T = Tweening
    go = Engine.GameObject.New("mover")
    done = 0
    move = T.Tweens.Move(go.transform, {x = 4, y = 0, z = 0}, 1)
        :SetEase(T.Ease.Linear):SetLoops(2, T.LoopType.Yoyo)
        :OnComplete(T.TweenCallback(function(self) self.n = self.n + 1 end, {n = 0}))
    assert(tostring(move):find("Tweening.Tweener", 1, true) == 1)
    assert(move:IsActive() and move:Duration() == 1)
    assert(T.Tweens.IsTweening(go) and T.Tweens.IsTweening(go.transform))
    move:OnComplete(function() done = done + 1 end)   -- replaces the first
  )lua");
  RunFor(0.5);
  EXPECT_NEAR(Eval<double>("go.transform.position.x"), 2, 1e-3);
  // The time is now 1.5 s: x is 2 again, but on the way back.
  RunFor(1.0);  // there and half way back
  EXPECT_NEAR(Eval<double>("go.transform.position.x"), 2, 1e-3);
  // At 2.1 s the tween is past its end at 2 s, with a margin for rounding in the summed ticks. The
  // callback ran once for the whole tween, not once per loop.
  RunFor(0.6);
  EXPECT_NEAR(Eval<double>("go.transform.position.x"), 0, 1e-3);
  EXPECT_EQ(Eval<int>("done"), 1);
  EXPECT_FALSE(Eval<bool>("move:IsActive()"));
  EXPECT_EQ(Eval<int>("Tweening.Tweens.Count"), 0);
}

TEST_F(LuaTween, ValueTweensReadTheirStartWhenTheyStart) {
  // Alpha is changed after its tween was made but within the delay, so a start value read at
  // creation would be 0 and give other numbers below. The typed getters and setters take the table
  // as a first argument, the plain functions reach it by name.
  Run(R"lua(
    local T = Tweening
    state = {alpha = 0, size = {x = 1, y = 1, z = 1}, tint = {r = 0, g = 0, b = 0, a = 1},
             coins = 0, text = ""}
    T.Tweens.To(function() return state.alpha end, function(v) state.alpha = v end, 1, 1)
        :SetEase(T.Ease.Linear):SetDelay(0.5)
    state.alpha = 0.5   -- before the delay ends: the tween starts from here
    T.Tweens.ToVector3(T.Getter_Vector3(function(s) return s.size end, state),
                       T.Setter_Vector3(function(s, v) s.size = v end, state),
                       {x = 3, y = 1, z = 1}, 1):SetEase(T.Ease.Linear)
    T.Tweens.ToColor(function() return state.tint end, function(c) state.tint = c end,
                     {r = 1, g = 0.5, b = 0, a = 1}, 1):SetEase(T.Ease.Linear)
    T.Tweens.ToInt(function() return state.coins end, function(n) state.coins = n end, 100, 1)
        :SetEase(T.Ease.Linear)
    T.Tweens.ToString(function() return state.text end, function(s) state.text = s end,
                      "abcd", 1):SetEase(T.Ease.Linear)
  )lua");
  // Alpha has only finished its delay and holds 0.5, while the others are half way: two of four
  // letters, 50 of 100 coins.
  RunFor(0.5);
  EXPECT_NEAR(Eval<double>("state.alpha"), 0.5, 1e-6);
  EXPECT_NEAR(Eval<double>("state.size.x"), 2, 1e-3);
  EXPECT_NEAR(Eval<double>("state.tint.g"), 0.25, 1e-3);
  EXPECT_EQ(Eval<int>("state.coins"), 50);
  EXPECT_EQ(Eval<std::string>("state.text"), "ab");
  // Alpha is now half way from 0.5 to 1, so 0.75; from a start of 0 it would be 0.5.
  RunFor(0.5);
  EXPECT_NEAR(Eval<double>("state.alpha"), 0.75, 1e-3);
  EXPECT_EQ(Eval<std::string>("state.text"), "abcd");
  RunFor(0.5);
  EXPECT_NEAR(Eval<double>("state.alpha"), 1, 1e-6);
}

TEST_F(LuaTween, SequencesRunTheirItemsInOrder) {
  // The move fills 0 to 0.5 s, the interval runs to 0.75 and the delayed call to 1, which is the
  // asserted duration. The callback inserted at 0 is added last yet heard first, as time decides
  // and not the order of the calls. The "moved" callback must see the move's final position.
  Run(R"lua(
    local T = Tweening
    local go = Engine.GameObject.New("seq")
    heard = {}
    local seq = T.Tweens.Sequence()
    assert(tostring(seq):find("Tweening.Sequence", 1, true) == 1)
    seq:Append(T.Tweens.Move(go.transform, {x = 1, y = 0, z = 0}, 0.5))
       :AppendCallback(function() heard[#heard + 1] = "moved " .. go.transform.position.x end)
       :AppendInterval(0.25)
       :Append(T.Tweens.DelayedCall(0.25, function() heard[#heard + 1] = "delayed" end))
       :InsertCallback(0, function() heard[#heard + 1] = "start" end)
       :OnComplete(function() heard[#heard + 1] = "done" end)
    assert(seq:Duration() == 1, seq:Duration())
  )lua");
  RunFor(1.1);
  EXPECT_EQ(Eval<std::string>("table.concat(heard, ',')"), "start,moved 1,delayed,done");
}

TEST_F(LuaTween, KillingAndWrongArguments) {
  // The tweens were made on the transform but are found through its game object. Passing true
  // finishes them on the spot, so x is 9 without a tick, and the result is the number ended.
  Run(R"lua(
    go = Engine.GameObject.New("k")
    Tweening.Tweens.Move(go.transform, {x = 9, y = 0, z = 0}, 1)
    Tweening.Tweens.Scale(go.transform, {x = 2, y = 2, z = 2}, 1)
    assert(Tweening.Tweens.Kill(go, true) == 2)
    assert(go.transform.position.x == 9 and not Tweening.Tweens.IsTweening(go))
  )lua");
  EXPECT_THAT(ErrorOf("Tweening.Tweens.Kill(1)"),
              lua::testing::HasSubstr("invalid arguments to method: Tweening.Tweens.Kill"));
  EXPECT_THAT(ErrorOf("Tweening.Tweens.Move(go.transform, 1, 1)"),
              lua::testing::HasSubstr("Vector3 expected, got number"));
  EXPECT_THAT(ErrorOf("Tweening.Tweens.Sequence():SetLoops(1.5)"),
              lua::testing::HasSubstr("invalid arguments to method: Tweening.Sequence.SetLoops"));
}

}  // namespace
}  // namespace gh
