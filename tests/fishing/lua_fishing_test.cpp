// The fish engine as scripts see it: real Lua peers on a farm made from the
// sample templates. Every hook of fish, bullets and guns reaches its peer
// with the object itself first; script errors inside hooks are logged and
// the built-in answers stand.
#include <string>

#include "effects/click_event.h"
#include "effects/lua_click_event.h"
#include "fish_scene.h"
#include "fishing/lua_fishing.h"
#include "platform/lua/lua_fixture.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/lua_physics2d.h"
#include "scripting/injectable_script_lua_peer.h"
#include "scripting/lua_injectable_script.h"
#include "scripting/registry/lua_registrations.h"

namespace Game::testing_scene {
namespace {

// Adds a Lua state with the game's bindings to the fish scene. The state is a member of the
// derived class and so closes before the world, whose objects the scripts refer to, is destroyed.
class LuaFishing : public FishScene {
 protected:
  LuaFishing() {
    // Light userdata is a bare pointer that Lua neither owns nor collects, so the world has to
    // outlive the state.
    lua_pushlightuserdata(L, &world);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
    gh::lua::Binder b(state);
    RegisterEventsLua(b);
    RegisterInjectableScriptLua(b);
    gh::RegisterPhysics2DLua(b);
    RegisterFishingLua(b);
    RegisterClickEventLua(b);
    RegisterClickEventDelegateLua(b);
    InjectableScriptLuaPeer::InitWithLuaState(&state);
  }
  // Detaches the peers while the state is still open; the member is destroyed right after this
  // body.
  ~LuaFishing() override { InjectableScriptLuaPeer::InitWithLuaState(nullptr); }

  // A script error, including a failed Lua assert, becomes a test failure with its message. ASSERT
  // leaves only this function, so the test goes on with its next line.
  void Run(const std::string& code) {
    std::string error;
    ASSERT_TRUE(state.DoString(code, "test", error)) << error;
  }
  // Evaluates by assigning to the global __result and reading that back. An expression with
  // several values keeps the first one, and a later call overwrites the global.
  template <class T>
  T Eval(const std::string& expression) {
    std::string error;
    std::string chunk = "__result = " + expression;
    EXPECT_TRUE(state.DoString(chunk, "eval", error)) << error;
    lua_getglobal(L, "__result");
    T value = gh::lua::Get<T>(L, -1);
    lua_pop(L, 1);
    return value;
  }
  // The Lua log table, joined with spaces.
  std::string Heard() { return Eval<std::string>("table.concat(heard, ' ')"); }

  // Must stay declared before L, which is initialised from it.
  gh::lua::State state;
  lua_State* L = state.L();
};

// The peers are plain global tables, so a test can replace a single hook after running this chunk.
// Their answers steer the scene: OnHit kills the fish, OnTriggerFish refuses a dead one, and
// OnCollisionBound ends the bullet by returning true.
constexpr const char* kPeers = R"lua(
  heard = {}
  local function note(s) heard[#heard + 1] = s end
  fishPeer = {}
  function fishPeer.OnSetUp(fish) note("fish.OnSetUp") end
  function fishPeer.OnRemove(fish) note("fish.OnRemove") end
  function fishPeer.OnLock(fish) note("fish.OnLock") end
  function fishPeer.OnUnlock(fish, out) note("fish.OnUnlock(" .. tostring(out) .. ")") end
  function fishPeer.OnHit(fish, bullet) note("fish.OnHit"); fish:Dead() end
  function fishPeer.OnDead(fish) note("fish.OnDead:" .. tostring(fish.IsDead)) end
  bulletPeer = {}
  function bulletPeer.OnSetUp(b) note("bullet.OnSetUp") end
  function bulletPeer.OnRemove(b) note("bullet.OnRemove") end
  function bulletPeer.OnCollisionBound(b, name) note("bullet.OnCollisionBound(" .. name .. ")"); return true end
  function bulletPeer.OnTriggerFish(b, fish) note("bullet.OnTriggerFish"); return not fish.IsDead end
  gunPeer = {}
  function gunPeer.OnSetUp(g) note(string.format("gun.OnSetUp:%.1f", g.FireRadius)) end
  function gunPeer.OnRemove(g) note("gun.OnRemove") end
  function gunPeer.OnShoot(g, rotation) note("gun.OnShoot(" .. rotation .. ")") end
)lua";

// The first segment is pushed with start, control point and end, the second with control point and
// end alone. It starts where the first ended, hence StartPoint.x of 100. Ending the push once more
// under the same id must raise an error that Lua can catch.
TEST_F(LuaFishing, PathsArePushedAndReadBack) {
  Run(R"lua(
    assert(Game.FishPathConfig.CheckVersion("lua-1"))
    Game.FishPathConfig.StartPush(7)
    Game.FishPathConfig.PushData(4, 0, 0, 0, 50, 80, 0, 100, 0, 0)
    Game.FishPathConfig.PushData(3, 150, -80, 0, 200, 0, 0)
    Game.FishPathConfig.EndPush(false, false)
    local path, is3v = Game.FishPathConfig.GetPath(7, true)
    assert(#path == 2 and is3v == false)
    assert(path[2].StartPoint.x == 100 and path[2].Duration == 3)
    local all = Game.FishPathConfig.ALLPaths
    assert(#all[7] == 2)
    local ok, err = pcall(Game.FishPathConfig.EndPush, false, false)
    assert(not ok and tostring(err):find("same key"), tostring(err))
  )lua");
}

TEST_F(LuaFishing, EveryHookOfTheSceneReachesItsPeer) {
  Run(kPeers);
  // The path creeps 24 design units in 20 s, and the fish was born 10 s ago, so it sits at (512,
  // 288), the middle of the screen, and barely moves during the test.
  Run(R"lua(
    Game.FishPathConfig.StartPush(1)
    Game.FishPathConfig.PushData(20, 500, 288, 0, 512, 288, 0, 524, 288, 0)
    Game.FishPathConfig.EndPush(false, false)
    farm = Game.FarmFactory.CreateFarm("FishFarm", {})
    farm:SetSeats({{x = 667, y = 40}})
    farm:SetGun(0, "Gun", gunPeer)
    farm:CreateFish("FishBig", fishPeer, 1, 1, 0, Game.FarmScript.NowD - 10000, 100)
    fish = nil
  )lua");
  // The gun is heard first because it was set before the fish was created. Its radius is already
  // readable inside OnSetUp.
  EXPECT_EQ(Heard(), "gun.OnSetUp:0.6 fish.OnSetUp");
  // The fish sits mid-screen; lock it by a click on it, then shoot it.
  Run(R"lua(
    heard = {}
    assert(farm:LockFish({x = 667, y = 375}))
    assert(not farm:LockFish({x = 50, y = 700}))
    farm:FireBullet(0, "Bullet", bulletPeer, 90, 8)
  )lua");
  Advance(1.0);
  // The order is the point here: the gun hears the shot before the bullet is set up, the bullet's
  // true answer leads to OnHit, the peer's call of Dead leads to OnDead with IsDead already true,
  // and the bullet goes last.
  EXPECT_EQ(
      Heard(),
      "fish.OnLock gun.OnShoot(90) bullet.OnSetUp bullet.OnTriggerFish fish.OnHit fish.OnDead:true "
      "bullet.OnRemove");
  // A bullet past the dead fish bounces on the top wall; its peer ends it.
  Run("heard = {} farm:FireBullet(0, 'Bullet', bulletPeer, 90, 12)");
  Advance(1.5);
  // No OnTriggerFish appears although the dead fish is still in the line of fire.
  EXPECT_EQ(Heard(), "gun.OnShoot(90) bullet.OnSetUp bullet.OnCollisionBound(Up) bullet.OnRemove");
  Run("heard = {} farm:ClearAll()");
  // The fish kept its lock through its death, so clearing the farm unlocks it before removing it.
  // The gun goes after the fish.
  EXPECT_EQ(Heard(), "fish.OnUnlock(false) fish.OnRemove gun.OnRemove");
}

// An idle fish (removed, or being removed) cannot be locked, so the fish that
// reuses its object starts unlocked; a click at a point that is no number
// locks nothing.
TEST_F(LuaFishing, OnlyFishOnScreenCanBeLocked) {
  Run(kPeers);
  // OnSetUp is replaced to keep the newest fish in a global, and OnRemove to try a lock in the
  // middle of the removal. Together with the try after Remove this covers both moments at which
  // the fish is idle.
  Run(R"lua(
    Game.FishPathConfig.StartPush(1)
    Game.FishPathConfig.PushData(20, 500, 288, 0, 512, 288, 0, 524, 288, 0)
    Game.FishPathConfig.EndPush(false, false)
    farm = Game.FarmFactory.CreateFarm("FishFarm", {})
    function fishPeer.OnSetUp(fish) last = fish end
    function fishPeer.OnRemove(fish) heard[#heard + 1] = "fish.OnRemove:" .. tostring(farm:LockDirectFish(fish)) end
    farm:CreateFish("FishSmall", fishPeer, 1, 1, 0, Game.FarmScript.NowD - 10000, 100)
    first = last
    heard = {}
    first:Remove()
    afterRemove = farm:LockDirectFish(first)
    farm:CreateFish("FishSmall", fishPeer, 1, 1, 0, Game.FarmScript.NowD - 10000, 100)
    second = last
  )lua");
  EXPECT_TRUE(Eval<bool>("first == second"));  // the pool gave the same object back
  EXPECT_FALSE(Eval<bool>("afterRemove"));
  // The single entry holds the answer given during the first fish's removal; the second fish is
  // still alive.
  EXPECT_EQ(Heard(), "fish.OnRemove:false");
  // Had one of the two tries left a lock behind, the fish that reuses the object would start out
  // locked.
  EXPECT_EQ(FishScript::LockedFish(), nullptr);
  // Dividing by zero gives not-a-number and infinity in Lua. The three points put them in both
  // coordinates, in x alone and, with a minus sign, in y alone.
  Run(R"lua(
    heard = {}
    nan, inf = 0/0, 1/0
    results = {farm:LockFish({x = nan, y = nan}), farm:LockFish({x = inf, y = 375}),
               farm:LockFish({x = 667, y = -inf})}
  )lua");
  EXPECT_EQ(
      Eval<std::string>("tostring(results[1]) .. tostring(results[2]) .. tostring(results[3])"),
      "falsefalsefalse");
  EXPECT_EQ(FishScript::LockedFish(), nullptr);
  // A proper click still works afterwards, so the refusals above were due to the points and not to
  // a fish that cannot be locked.
  EXPECT_TRUE(Eval<bool>("farm:LockFish({x = 667, y = 375})"));  // the fish on screen
  EXPECT_EQ(Heard(), "fish.OnLock");
}

TEST_F(LuaFishing, ObjectsShowTheirStateToScripts) {
  Run(kPeers);
  // Born 5 s ago on a 10 s path from edge to edge, the fish stands in the middle, where the checks
  // on Position and ScreenPoint expect it.
  Run(R"lua(
    Game.FishPathConfig.StartPush(2)
    Game.FishPathConfig.PushData(10, 0, 288, 0, 512, 288, 0, 1024, 288, 0)
    Game.FishPathConfig.EndPush(false, false)
    farm = Game.FarmFactory.CreateFarm("FishFarm", nil)
    farm:CreateFish("FishSmall", fishPeer, 2, 1, 0, Game.FarmScript.NowD - 5000, 100)
  )lua");
  // The script kept no reference to the fish, so it is fetched from the farm's first child and
  // pushed as a Lua global.
  FishScript* fish = FarmScript::Instance()
                         ->FishParent->transform()
                         .GetChild(0)
                         ->gameObject()
                         .GetComponent<FishScript>();
  gh::lua::Push(L, fish);
  lua_setglobal(L, "fish");
  // The exact comparisons of NowL hold because the wall clock is the fixture's own number and
  // stands still between ticks. SetTimeOffset(1000, 0) shifts the farm's time so that it reads
  // 1000 at this moment.
  Run(R"lua(
    assert(fish.OnHit == fishPeer.OnHit)            -- the peer through the object
    assert(fish.ZOrder >= 1 and not fish.IsDead and fish.SpeedScale == 1)
    assert(math.abs(fish.Position.x) < 0.01 and math.abs(fish.ScreenPoint.y - 375) < 1)
    assert(#fish.FishColliders == 1 and fish.FishColliders[1].isTrigger)
    assert(fish.RigidBody.bodyType == 1)
    fish.Color = {r = 1, g = 0, b = 0, a = 1}
    assert(fish.Color.g == 0)
    fish:SetSpeedScale(3)
    assert(fish.SpeedScale == 3)
    assert(not fish:IsOutOfBox())
    assert(Game.FarmScript.NowL == Game.FarmScript.NowMilliSecond + 0)
    Game.FarmScript.SetTimeOffset(1000, 0)
    assert(Game.FarmScript.NowL == 1000)
    assert(farm:isFishPauseSwim() == false)
  )lua");
  // The script changed a static that outlives the fixture, so the shift is taken back here.
  FarmScript::TimeOffset = 0;
}

TEST_F(LuaFishing, ErrorsInHooksAreLoggedAndTheBuiltInAnswersStand) {
  Run(kPeers);
  // Installed before the shot, so that the error raised inside the hook is captured.
  gh::LogCapture logs;
  // OnTriggerFish is replaced by a function that raises an error, so the bullet gets no answer
  // from its peer when it meets the fish.
  Run(R"lua(
    function bulletPeer.OnTriggerFish(b, fish) error("boom") end
    Game.FishPathConfig.StartPush(3)
    Game.FishPathConfig.PushData(20, 500, 288, 0, 512, 288, 0, 524, 288, 0)
    Game.FishPathConfig.EndPush(false, false)
    farm = Game.FarmFactory.CreateFarm("FishFarm", {})
    farm:SetSeats({{x = 667, y = 40}})
    farm:SetGun(0, "Gun", gunPeer)
    farm:CreateFish("FishSmall", fishPeer, 3, 1, 0, Game.FarmScript.NowD - 10000, 100)
    heard = {}
    farm:FireBullet(0, "Bullet", bulletPeer, 90, 8)
  )lua");
  Advance(0.6);
  // The count is a lower bound, since the hook may fail on more than one contact.
  EXPECT_GE(logs.Count(gh::LogLevel::Error, "boom"), 1u);
  EXPECT_EQ(Heard().find("fish.OnHit"), std::string::npos);  // a failed answer is no hit
  // A direct call from a script behaves differently from a hook: the error goes back to the
  // caller. One seat was set, so index 9 is out of range; pcall catches the error and select(2,
  // ...) picks its message.
  std::string err = Eval<std::string>("select(2, pcall(farm.SetGun, farm, 9, 'Gun', nil))");
  EXPECT_NE(err.find("seat index 9"), std::string::npos) << err;
}

TEST_F(LuaFishing, ClickEventsCallLuaFunctions) {
  gh::GameObject& button = world.CreateGameObject("button");
  button.AddComponent<gh::BoxCollider2D>();
  ClickEvent& click = ClickEvent::Get(button);
  gh::lua::Push(L, &click);
  lua_setglobal(L, "click");
  // Two ways to attach a handler: a plain function receives the object alone, while VoidDelegate
  // binds a table that arrives as the first argument. The separate counters show that each call
  // reached its own handler once.
  Run(R"lua(
    clicks = 0
    click.onClick = function(go) clicks = clicks + 1 end
    click.doubleClickTime = 0.25
    click:InvokeClick()
    local counter = {n = 0}
    click.onDoubleClick = ClickEvent.VoidDelegate(function(self, go) self.n = self.n + 1 end, counter)
    click:InvokeDoubleClick()
    assert(clicks == 1 and counter.n == 1 and click.doubleClickTime == 0.25)
  )lua");
}

}  // namespace
}  // namespace Game::testing_scene
