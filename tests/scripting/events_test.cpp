// The static event bridge, from host code and from scripts.
#include <string>
#include <vector>

#include "platform/lua/lua_fixture.h"
#include "scripting/registry/lua_registrations.h"
#include "startup/events.h"

namespace Game {
namespace {

// Drives the two event dispatchers, Global and UIEvent, first from host lambdas and then from
// functions that belong to a Lua state. Both are reached through static accessors and shared by
// the tests, so host listeners are removed by hand and script listeners go by an explicit removal
// or with their state. A listener is identified by its event name and a key; the host key is built
// on its own address, which no other object shares. Payloads reach host lambdas as
// gh::EventPayload and scripts as ordinary Lua values.
constexpr gh::ListenerKey kHost{&kHost, 1};

TEST(EventsTest, AGlobalActionDispatchesOnlyWhenInvokedAndEachTime) {
  int calls = 0;
  double seen = 0;
  Events::Global().AddListener("score", kHost, [&](const gh::EventPayload& data) {
    ++calls;
    gh::PayloadAsDouble(data, seen);
  });
  // Making the action only stores the name and the payload 7. Each later call dispatches once, so
  // two calls give calls == 2.
  auto action = Events::DispatchGlobalAction("score", 7);
  EXPECT_EQ(calls, 0);
  action();
  action();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(seen, 7);
  Events::Global().RemoveListener("score", kHost);
}

TEST(EventsTest, RemovingAListenerStopsItsCallsAndRemovingAnUnknownOneDoesNothing) {
  int calls = 0;
  Events::AddGlobalEventListener("tick", kHost, [&] { ++calls; });
  Events::DispatchGlobalEvent("tick");
  Events::RemoveGlobalEventListener("tick", kHost);
  // Removal must tolerate a key that is already gone as well as an event name that never had a
  // listener, so both calls here have no effect.
  Events::RemoveGlobalEventListener("tick", kHost);
  Events::RemoveGlobalEventListener("never", kHost);
  Events::DispatchGlobalEvent("tick");
  EXPECT_EQ(calls, 1);
  // The two dispatchers are independent.
  Events::UIEvent().AddListener("tick", kHost, [&](const gh::EventPayload&) { calls += 10; });
  // The global "tick" listener is already removed, so this adds nothing; the UI dispatch then adds
  // 10, taking calls from 1 to 11.
  Events::DispatchGlobalEvent("tick");
  Events::DispatchUIEvent("tick");
  EXPECT_EQ(calls, 11);
  Events::UIEvent().RemoveListener("tick", kHost);
}

class EventsLuaTest : public gh::lua::testing::LuaTest {
 protected:
  void SetUp() override {
    gh::lua::Binder b(state_);
    RegisterEventsLua(b);
  }
};

TEST_F(EventsLuaTest, ScriptsSubscribeToAndDispatchGlobalEvents) {
  Run("got = 0 function onScore() got = got + 1 end "
      "Game.Events.AddGlobalEventListener('score', onScore)");
  Events::DispatchGlobalEvent("score", 1);
  EXPECT_EQ(Eval<int>("got"), 1);

  double hostSeen = 0;
  Events::Global().AddListener("from_lua", kHost, [&](const gh::EventPayload& data) {
    gh::PayloadAsDouble(data, hostSeen);
  });
  Run("Game.Events.DispatchGlobalEvent('from_lua', 0.25)");
  // 0.25 has an exact binary form, so it survives the trip through Lua and can be compared without
  // a tolerance.
  EXPECT_EQ(hostSeen, 0.25);
  Events::Global().RemoveListener("from_lua", kHost);

  // The same function removes its listener.
  Run("Game.Events.RemoveGlobalEventListener('score', onScore)");
  Events::DispatchGlobalEvent("score");
  EXPECT_EQ(Eval<int>("got"), 1);
  EXPECT_EQ(Events::Global().ListenerCount("score"), 0u);

  // An action made in Lua dispatches every time it is called, host-side too.
  Run("Game.Events.AddGlobalEventListener('score', onScore) again = "
      "Game.Events.DispatchGlobalAction('score')");
  // Still 1, because building the action in the script has not dispatched anything yet. Each
  // again() then runs onScore once, giving 3.
  EXPECT_EQ(Eval<int>("got"), 1);
  Run("again() again()");
  EXPECT_EQ(Eval<int>("got"), 3);
  // An action is itself a callback: chained listeners remove by the same object.
  Run("Game.Events.AddGlobalEventListener('chain', again) Game.Events.DispatchGlobalEvent('chain') "
      "Game.Events.RemoveGlobalEventListener('chain', again)");
  // Dispatching 'chain' calls again, which dispatches 'score' and so runs onScore once more: 3 + 1
  // = 4.
  EXPECT_EQ(Eval<int>("got"), 4);
  EXPECT_EQ(Events::Global().ListenerCount("chain"), 0u);
}

TEST_F(EventsLuaTest, ScriptsSubscribeToUIEventsWithTheirPayload) {
  Run("progress = {} function onProgress(p) progress[#progress + 1] = p end "
      "Game.Events.UIEvent:AddEventListener('START_PROGRESS_UPDATE', onProgress)");
  // The host constant must hold the same text as the name the script subscribed with, or these two
  // payloads would not reach onProgress.
  Events::DispatchUIEvent(EventNames::StartProgressUpdate, 0.5f);
  Events::DispatchUIEvent(EventNames::StartProgressUpdate, 1.0);
  Run("Game.Events.DispatchUIEvent('START_PROGRESS_UPDATE', {done = true})");
  EXPECT_TRUE(Eval<bool>("progress[1] == 0.5 and progress[2] == 1 and progress[3].done"));
  EXPECT_TRUE(
      Eval<bool>("Game.Events.UIEvent:HasEventListener('START_PROGRESS_UPDATE', onProgress)"));
  EXPECT_TRUE(
      Eval<bool>("Game.Events.UIEvent:RemoveEventListener('START_PROGRESS_UPDATE', onProgress)"));
  EXPECT_FALSE(
      Eval<bool>("Game.Events.UIEvent:RemoveEventListener('START_PROGRESS_UPDATE', onProgress)"));
  // Reading UIEvent twice must give values that compare equal, so scripts may fetch it anew each
  // time instead of keeping it.
  EXPECT_TRUE(Eval<bool>(
      "Game.Events.UIEvent == Game.Events.UIEvent and Game.Events.UIEvent ~= Game.Events.Global"));
  Run("Game.Events.Global:DispatchEvent('x', 1)");
}

TEST(EventsLuaStateTest, ListenersOfAStateAreRemovedWhenItCloses) {
  {
    gh::lua::State state;
    gh::lua::Binder b(state);
    RegisterEventsLua(b);
    state.DoString(
        "Game.Events.AddGlobalEventListener('x', function() end) "
        "Game.Events.UIEvent:AddEventListener('y', function() end)");
    EXPECT_EQ(Events::Global().ListenerCount("x"), 1u);
    EXPECT_EQ(Events::UIEvent().ListenerCount("y"), 1u);
  }
  EXPECT_EQ(Events::Global().ListenerCount("x"), 0u);
  EXPECT_EQ(Events::UIEvent().ListenerCount("y"), 0u);
  // Had the listener outlived its state, this dispatch would call a function of a closed Lua
  // state.
  Events::DispatchGlobalEvent("x");
}

}  // namespace
}  // namespace Game
