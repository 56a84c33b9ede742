// The billiards controller with a real table, real physics and real Lua:
// start-up, both creation forms, whole turns in local physics and in server
// replay with every hook in order, and the edge cases of aiming, placement,
// rail reports, position sync and gating while balls move.
#include "billiards/billiards_game.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "audio/sound_manager.h"
#include "billiards/billiards_game_components.h"
#include "billiards/cue.h"
#include "billiards/guide_lines_render.h"
#include "billiards/lua_billiards_game.h"
#include "platform/log/logger.h"
#include "platform/lua/bind.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "scripting/lua_injectable_script.h"
#include "table_harness.h"

namespace Game::Billiards {
namespace {

using gh::Vec3;

// Records every hook in a global list `calls` ("Name" or "Name(id)").
constexpr const char* kPeer = R"lua(
calls = {}
physics = true
local function note(name, id) calls[#calls + 1] = id and (name .. "(" .. id .. ")") or name end
peer = {}
function peer:EnablePhysics() note("EnablePhysics") return physics end
function peer:ApplySpinX() note("ApplySpinX") return true end
function peer:ResetAim() note("ResetAim") end
function peer:CheckEnableFirstTouchBall(id) note("CheckEnableFirstTouchBall", id) return id ~= 8 end
function peer:OnCueHit() note("OnCueHit") end
function peer:OnRailHitBall(id) note("OnRailHitBall", id) end
function peer:OnAllBallsStand() note("OnAllBallsStand") end
function peer:OnBallPot(id) note("OnBallPot", id) end
function peer:OnShotFirstTouchBall(id) note("OnShotFirstTouchBall", id) end
function joined() return table.concat(calls, " ") end
)lua";

// Runs the controller as a script would: templates, physics and a Lua state are real, and kPeer
// takes the place of the game script. Most tests drive the game through Lua and then read the C++
// fields to see what happened.
class BilliardsGameTest : public ::testing::Test {
 protected:
  BilliardsGameTest() {
    world.application().screen = {1920, 1080, 320};
    testing::PrepareWorld(world);
    RegisterBilliardsGameComponents(world.components());
    world.templates().LoadFile(testing::SamplePatch() / "templates/billiards_game.json");
    // Scripts pass no world when they create a game, so the pointer is left in the Lua registry,
    // where native code called from Lua can look it up.
    lua_pushlightuserdata(L, &world);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
    gh::lua::Binder b(state);
    RegisterInjectableScriptLua(b);
    RegisterBilliardsGameLua(b);
    Run(kPeer);
  }

  // Each call is a chunk of its own, so values that a later Run or Eval needs must be globals, not
  // locals. The ASSERT leaves just this function on an error; the test itself goes on with the
  // failure recorded.
  void Run(std::string_view code) {
    std::string error;
    ASSERT_TRUE(state.DoString(code, "test", error)) << error;
  }
  // Keeps one result of the expression; use select to reach a later one. On an error it records a
  // failure and returns an empty T, so a caller that expects a pointer gets null.
  template <class T>
  T Eval(const std::string& expression) {
    std::string chunk = "return " + expression;
    // A failed load and a failed call both leave their message on top of the stack, so one handler
    // serves for both.
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "eval") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
      ADD_FAILURE() << lua_tostring(L, -1);
      lua_pop(L, 1);
      return T{};
    }
    // Read before the pop: while the value is on the stack, Lua cannot collect it.
    T value = gh::lua::Get<T>(L, -1);
    lua_pop(L, 1);
    return value;
  }
  std::string Calls() { return Eval<std::string>("joined()"); }
  // The message of the error the chunk raises ("" when it raises none).
  std::string ErrorOf(const std::string& code) {
    // When the chunk raises nothing, pcall returns just true, select(2, ...) then yields nothing,
    // and the `or` turns that into the empty string.
    return Eval<std::string>("select(2, pcall(function() " + code + " end)) or ''");
  }
  // Replacing the table is enough, because note and joined look up the global `calls` each time
  // they run.
  void ClearCalls() { Run("calls = {}"); }

  // The standard game, started.
  BilliardsGame& Create() {
    Run("game = Game.Billiards.BilliardsGame.CreateBilliardsGame('BilliardsGame', peer)");
    BilliardsGame* game = Eval<BilliardsGame*>("game");
    EXPECT_NE(game, nullptr);
    Frames(1);
    EXPECT_TRUE(game->started());
    return *game;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Tick(1.0 / 60);
  }
  // Frames until the strike, then until every ball stands (at most `seconds`).
  bool UntilAllStand(BilliardsGame& game, double seconds) {
    // The limit is in simulated time: 90 seconds are 5400 ticks, however fast the machine runs
    // them.
    for (int i = 0; i < seconds * 60; ++i) {
      Frames(1);
      // Standing alone is not enough. During the delay between HitBall and the strike the balls
      // still stand, and the wait would end before the shot had begun.
      if (!game.isHitDelay && game.isBallsStanding) return true;
    }
    return false;
  }
  gh::Vec3 BallPosition(BilliardsGame& game, int id) {
    // Id 0 is the cue ball, which is kept apart from the object balls.
    return id == 0 ? game.balls->cueBall->transform().position()
                   : game.balls->GetObjectBall(id)->transform().position();
  }

  // Members are destroyed in reverse order, so the world goes first, while the Lua state that its
  // components hold functions of is still open. Keep the state declared before the world.
  gh::LogCapture log;
  gh::lua::State state;
  lua_State* L = state.L();
  gh::World world;
};

TEST_F(BilliardsGameTest, StartsWithCameraRigsAndPhysicsOfItsOwn) {
  BilliardsGame& game = Create();
  EXPECT_EQ(BilliardsGame::Instance(), &game);
  EXPECT_EQ(Eval<BilliardsGame*>("Game.Billiards.BilliardsGame.Instance"), &game);
  // The game takes over stepping the physics, so the world must not step it as well.
  EXPECT_FALSE(gh::PhysicsWorld::Of(world).autoSimulation());
  EXPECT_EQ(IBilliardsController::Of(world), &game);
  EXPECT_EQ(game.camera.cameraObjTransform->parent(), game.camera.cameraNormalParent);
  EXPECT_EQ(game.cueBallTransform, &game.balls->cueBall->transform());
  EXPECT_FALSE(game.guideLinesRender->gameObject().activeSelf());
  // One for each function kPeer defines on peer; adding a hook there changes this number.
  EXPECT_EQ(game.LuaFunctionCount(), 9u);
}

TEST_F(BilliardsGameTest, StartFailsWithoutCameraOrBalls) {
  // The second template has a camera, so its start gets past the first check and stops at the one
  // for the balls.
  world.templates().AddFromText(R"({"templates": [
    {"name": "NoCamera", "components": [{"type": "BilliardsGame"}]},
    {"name": "NoBalls", "children": [
      {"name": "Eye", "components": [{"type": "Camera"}]},
      {"name": "Game", "components": [{"type": "BilliardsGame", "fields": {"gameCamera": {"ref": "Eye"}}}]}]}]})");
  Run("bare = Game.Billiards.BilliardsGame.CreateBilliardsGame('NoCamera', peer)");
  BilliardsGame* bare = Eval<BilliardsGame*>("bare");
  ASSERT_NE(bare, nullptr);
  // The start runs as the game is made; the part of it before the check is done.
  EXPECT_EQ(log.Count(gh::LogLevel::Error, "Cannot start with out camera!", "BilliardsGame"), 1u);
  // The instance slot and the physics switch are taken before the camera check, so a failed start
  // leaves both changed.
  EXPECT_EQ(BilliardsGame::Instance(), bare);
  EXPECT_FALSE(gh::PhysicsWorld::Of(world).autoSimulation());
  EXPECT_FALSE(bare->started());
  Frames(3);  // the frames go on without it, and its first frame does not try again
  EXPECT_EQ(log.Count(gh::LogLevel::Error, "Cannot start with out camera!", "BilliardsGame"), 1u);
  EXPECT_THROW(
      {
        try {
          // Creation turned the failure into a log entry; calling StartGame directly lets the
          // exception out.
          bare->StartGame();
        } catch (const std::runtime_error& e) {
          // The message is checked in here and the exception thrown on, because EXPECT_THROW looks
          // at nothing but the type.
          EXPECT_STREQ(e.what(), "Cannot start with out camera!");
          throw;
        }
      },
      std::runtime_error);

  Run("noBalls = Game.Billiards.BilliardsGame.CreateBilliardsGame('NoBalls', peer)");
  EXPECT_EQ(log.Count(gh::LogLevel::Error, "Cannot start with out balls!", "BilliardsGame"), 1u);
}

TEST_F(BilliardsGameTest, SecondFormTakesTheBallsFromTheirOwnTemplate) {
  // No balls and no camera reference in this template: the balls come from the second name given
  // to the call, and the camera has to be found in the world.
  world.templates().AddFromText(R"({"name": "Bare", "children": [
    {"name": "Main Camera", "components": [{"type": "Camera"}]},
    {"name": "Game", "components": [{"type": "BilliardsGame"}]}]})");
  Run("game = Game.Billiards.BilliardsGame.CreateBilliardsGame('Bare', 'BilliardsTable', peer)");
  BilliardsGame* game = Eval<BilliardsGame*>("game");
  ASSERT_NE(game, nullptr);
  ASSERT_NE(game->balls, nullptr);
  EXPECT_EQ(game->balls->objectBalls.size(), 15u);
  Frames(1);
  EXPECT_TRUE(game->started());  // the camera found by its name
  // An unknown template reaches the script as a Lua error, not as a nil game.
  EXPECT_NE(Eval<std::string>(
                "select(2, pcall(Game.Billiards.BilliardsGame.CreateBilliardsGame, 'Nope', peer))")
                .find("unknown template 'Nope'"),
            std::string::npos);
}

TEST_F(BilliardsGameTest, WholeTurnInLocalPhysicsReportsEveryHookInOrder) {
  BilliardsGame& game = Create();
  Run("game:ResetGame()");
  // ResetGame asks the script these two questions; later turns work with the answers it stored.
  EXPECT_EQ(Calls(), "EnablePhysics ApplySpinX");
  EXPECT_TRUE(game.enablePhysics);
  EXPECT_FALSE(game.cue->gameObject().activeSelf());

  // A break: ball in hand, its z kept behind the head string.
  Run("invalid, position = game:SetTurn('gold', 1)");
  // The second argument of SetTurn selects the kind of turn: 1 gives the cue ball in hand behind
  // the head string, 2 in hand with the rest of the table open as well, and 0 goes straight to
  // aiming.
  EXPECT_FALSE(Eval<bool>("invalid"));
  EXPECT_EQ(Eval<Vec3>("position"), Vec3(0, 0, -13.25f));
  EXPECT_TRUE(game.cueBallInHand);
  EXPECT_EQ(game.cue->cueMaterial->name(), "CueGold");
  Run("invalid, position = game:MoveCueBallTo({x = 2, y = 5, z = -5})");
  EXPECT_FALSE(Eval<bool>("invalid"));
  // x is taken as given, the height 5 is dropped to the table's 0, and z -5 is pulled back to the
  // head string at -13.25.
  EXPECT_EQ(Eval<Vec3>("position"), Vec3(2, 0, -13.25f));
  Frames(20);
  Run("blocked, position = game:PutDownCueBall()");
  EXPECT_FALSE(Eval<bool>("blocked"));
  EXPECT_FALSE(game.cueBallInHand);
  EXPECT_EQ(BallPosition(game, 0), Vec3(2, 0, -13.25f));
  // Putting the ball down is what starts the aiming: the cue comes up and the guide lines are
  // shown.
  EXPECT_TRUE(game.cue->isAimingForHit);
  EXPECT_TRUE(game.guideLinesRender->gameObject().activeSelf());

  // Aim at the apex ball, spin, power, strike.
  const float aim = Eval<float>("game:AimToTarget(1)");
  // Angles are measured from +z toward +x. From (2, -13.25) to the apex ball at (0, 13.25) the
  // offset is x -2, z 26.5, which gives about -4.32 degrees.
  EXPECT_NEAR(aim, std::atan2(-2.0f, 26.5f) * gh::math::kRad2Deg, 1e-3);
  EXPECT_NEAR(game.camera.camParentRotateTargetY, aim, 1e-4);
  EXPECT_EQ(game.lastAimTestBallId, 1);
  EXPECT_TRUE(game.guideLinesRender->guideTargetLineRender->enabled());
  Run("game:SetSpin(0, 0.3) game:SetPower(0.8) game:HitBall(0.8)");
  // HitBall starts a delay and does not strike yet. The guides are hidden at once, while the balls
  // count as standing until the strike.
  EXPECT_TRUE(game.isHitDelay);
  EXPECT_FALSE(game.guideLinesRender->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(game.hitPower, 0.8f);
  // 18 frames are exactly 0.3 s; the extra one keeps rounding from deciding whether the strike has
  // happened.
  Frames(19);  // 0.3 s later the cue ball is struck
  EXPECT_FALSE(game.isBallsStanding);
  EXPECT_FALSE(game.isHitDelay);

  ASSERT_TRUE(UntilAllStand(game, 90));
  const std::string calls = Calls();
  // rfind with position 0 tests for a prefix. Just the start and the end of the list are fixed,
  // since the rail and pot reports in between depend on how the balls scatter.
  EXPECT_EQ(calls.rfind("EnablePhysics ApplySpinX ResetAim CheckEnableFirstTouchBall(1) OnCueHit "
                        "OnShotFirstTouchBall(1)",
                        0),
            0u)
      << calls;
  EXPECT_EQ(calls.substr(calls.size() - std::string("OnAllBallsStand").size()), "OnAllBallsStand")
      << calls;
  // One rail report per ball per shot.
  for (int id = 0; id < 16; ++id) {
    // The closing bracket belongs to the search text; without it, ball 1 would also match the
    // reports of balls 10 to 15.
    const std::string report = "OnRailHitBall(" + std::to_string(id) + ")";
    size_t first = calls.find(report);
    if (first != std::string::npos) {
      EXPECT_EQ(calls.find(report, first + 1), std::string::npos) << report;
    }
  }
  // Without at least one report, the loop above would pass while checking nothing.
  EXPECT_NE(calls.find("OnRailHitBall"), std::string::npos) << calls;

  // The next turn syncs positions with the server's and starts again.
  ClearCalls();
  Run("game:SyncAllBallPositions({[0] = {x = 0, y = 0, z = -13.25}}) invalid, position = "
      "game:SetTurn('default', 0)");
  EXPECT_EQ(BallPosition(game, 0).x, 0);
  // EnablePhysics and ApplySpinX are missing here because a new turn does not ask them again; that
  // is done by ResetGame.
  EXPECT_EQ(Calls(), "ResetAim");
}

TEST_F(BilliardsGameTest, WholeTurnReplaysTheServerKeyFrames) {
  BilliardsGame& game = Create();
  // `physics` is the global that the EnablePhysics hook returns, so it has to be set before
  // ResetGame asks.
  Run("physics = false game:ResetGame() game:SetTurn('default', 0)");
  EXPECT_FALSE(game.enablePhysics);
  Run("game:SetAim(game:AimToTarget(1), true) game:HitBall(0.5)");
  // The server's shot: the cue ball runs up to the apex ball and stops, which
  // rolls on 5 units.
  Run(R"(
    game:AddBallState(0, 0.0, 0, -13.25, 0, 25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    game:AddBallState(0, 1.0, 0, 11.75, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0)
    game:AddBallState(1, 0.0, 0, 13.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    game:AddBallState(1, 1.0, 0, 13.25, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    game:AddBallState(1, 2.0, 0, 18.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    game:AddBallState(99, 0.0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
  )");
  // The frames fit their speeds: the cue ball covers 25 units in a second at 25, and ball 1 waits
  // until 1.0, then covers 5 units at 5. The frame for id 99, which no ball has, must be passed
  // over without an error.
  ASSERT_TRUE(UntilAllStand(game, 10));
  EXPECT_EQ(
      Calls(),
      "EnablePhysics ApplySpinX ResetAim CheckEnableFirstTouchBall(1) OnCueHit OnAllBallsStand");
  // A replayed ball stays where it was last shown when its frames run out, which can be slightly
  // short of the last key frame; hence the wide tolerances.
  EXPECT_NEAR(BallPosition(game, 0).z, 11.75f, 0.05f);
  EXPECT_NEAR(BallPosition(game, 1).z, 18.25f, 0.1f);
  // The server's final positions win.
  Run("game:SyncAllBallPositions({[0] = {x = 0, y = 0, z = 11.75}, [1] = {x = 0, y = 0, z = "
      "18.25}})");
  // (differences within the default precision 0.001 stay)
  EXPECT_NEAR(glm::length(BallPosition(game, 0) - Vec3(0, 0, 11.75f)), 0, 1e-3);
  EXPECT_NEAR(glm::length(BallPosition(game, 1) - Vec3(0, 0, 18.25f)), 0, 1e-3);
}

TEST_F(BilliardsGameTest, NothingWorksWhileBallsMove) {
  BilliardsGame& game = Create();
  Run("game:ResetGame() game:SetTurn('default', 0) game:SetAim(0, false) game:SetPower(0.4, 0) "
      "game:HitBall(0.4)");
  // A third of a second, past the default strike delay of 0.3 s, so the balls are already moving.
  Frames(20);
  ASSERT_FALSE(game.isBallsStanding);
  // Aim and cue position are saved in mid-shot, to compare with after a round of calls that must
  // be ignored. Those calls raise no error either, or Run would fail.
  const Vec3 aim = game.aimForward;
  const float holderZ = game.cue->cueTransform->localPosition().z;
  ClearCalls();
  Run("game:SetAim(90, false) game:SetSpin(1, 1) game:SetPower(1, 0) game:HitBall(1)");
  Frames(30);
  EXPECT_EQ(game.aimForward, aim);
  EXPECT_FLOAT_EQ(game.hitPower, 0.4f);
  EXPECT_EQ(game.cue->cueTransform->localPosition().z, holderZ);
  EXPECT_EQ(game.balls->cueBall->spinPos, gh::Vec2(0));
  // The second HitBall must not be queued for later: half a second has passed, more than its
  // delay.
  EXPECT_EQ(Calls().find("OnCueHit"), std::string::npos);
  // The camera yaw follows the script only now.
  Run("game:SetCameraRotateY(45)");
  EXPECT_EQ(game.camera.camParentRotateTargetY, 45);
}

TEST_F(BilliardsGameTest, ReAimingAtTheSameBallAsksTheScriptOnce) {
  BilliardsGame& game = Create();
  Run("game:ResetGame() game:SetTurn('default', 0)");
  ClearCalls();
  // Three aims that all meet ball 1, as 0.1 degrees moves the line by just 0.05 units over this
  // distance. The answer is remembered for as long as the aimed ball stays the same.
  Run("game:AimToTarget(1) game:SetAim(game:AimToTarget(1) + 0.1, true) game:AimToTarget(1)");
  EXPECT_EQ(Calls(), "CheckEnableFirstTouchBall(1)");
  EXPECT_EQ(game.guideLinesRender->guideMainLineRender->sharedMaterial()->color(),
            (gh::Color{1, 1, 1, 1}));
  // A new turn forgets the remembered ball, so the same aim asks again.
  Run("game:SetTurn('default', 0) game:AimToTarget(1)");
  EXPECT_EQ(Calls(), "CheckEnableFirstTouchBall(1) ResetAim CheckEnableFirstTouchBall(1)");

  // A ball the script refuses turns the guides red.
  game.balls->GetObjectBall(8)->ResetWithPosition({6, 0, 0});
  ClearCalls();
  Run("game:AimToTarget(8)");
  EXPECT_EQ(Calls(), "CheckEnableFirstTouchBall(8)");
  EXPECT_EQ(game.guideLinesRender->guideMainLineRender->sharedMaterial()->color(),
            (gh::Color{1, 0, 0, 1}));
  // A rail: no question, white guides, rebound line only.
  ClearCalls();
  Run("game:SetAim(180, false)");
  EXPECT_EQ(Calls(), "");
  // -1 stands for a rail, as opposed to the id of a ball.
  EXPECT_EQ(game.lastAimTestBallId, -1);
  EXPECT_EQ(game.guideLinesRender->guideMainLineRender->sharedMaterial()->color(),
            (gh::Color{1, 1, 1, 1}));
  EXPECT_FALSE(game.guideLinesRender->guideTargetLineRender->enabled());
  EXPECT_TRUE(game.guideLinesRender->guideBallLineRender->enabled());
}

TEST_F(BilliardsGameTest, PlacementAcceptsARoomOf1Point01ThatTheMoveShowsAsInvalid) {
  BilliardsGame& game = Create();
  Run("game:ResetGame() game:SetTurn('default', 2)");
  // The apex ball is at z 13.25.
  Run("invalid, position = game:MoveCueBallTo({x = 0, y = 0, z = 12.24})");
  // The room is 13.25 - 12.24 = 1.01. The move marks it invalid, yet putting the ball down there
  // is accepted below, so the two checks use different limits. With z 12.26 the room is 0.99 and
  // both refuse it.
  EXPECT_TRUE(Eval<bool>("invalid"));
  // The colour may sit on the renderer's shared material or on an instance of its own; either one
  // counts.
  EXPECT_TRUE(game.balls->cueBall->ballInHandIndicatorRender->sharedMaterial()->color() ==
                  (gh::Color{1, 0, 0, 1}) ||
              game.balls->cueBall->ballInHandIndicatorRender->material()->color() ==
                  (gh::Color{1, 0, 0, 1}));
  Frames(20);
  Run("blocked, position = game:PutDownCueBall()");
  EXPECT_FALSE(Eval<bool>("blocked"));
  EXPECT_FALSE(game.cueBallInHand);
  EXPECT_EQ(Eval<Vec3>("position"), Vec3(0, 0, 12.24f));

  // At 0.99 the ball stays in hand.
  Run("game:SetTurn('default', 2) game:MoveCueBallTo({x = 0, y = 0, z = 12.26})");
  Frames(20);
  Run("blocked = game:PutDownCueBall()");
  EXPECT_TRUE(Eval<bool>("blocked"));
  EXPECT_TRUE(game.cueBallInHand);
}

TEST_F(BilliardsGameTest, RailContactsReachTheScriptOncePerBallPerShot) {
  BilliardsGame& game = Create();
  ObjectBall& three = *game.balls->GetObjectBall(3);
  ClearCalls();
  // The handler is called directly in place of real contacts. Each ball reports twice, with the
  // other in between, so remembering just the last ball would not be enough to pass.
  game.OnRailHitBall(three);
  game.OnRailHitBall(*game.balls->cueBall);
  game.OnRailHitBall(three);
  game.OnRailHitBall(*game.balls->cueBall);
  EXPECT_EQ(Calls(), "OnRailHitBall(3) OnRailHitBall(0)");
  game.CueBallHit();  // a new shot forgets them
  game.OnRailHitBall(three);
  EXPECT_EQ(Calls(), "OnRailHitBall(3) OnRailHitBall(0) OnCueHit OnRailHitBall(3)");
}

TEST_F(BilliardsGameTest, PositionSyncCorrectsOnlyDifferencesAbovePrecise) {
  BilliardsGame& game = Create();
  Run("game:SyncAllBallPositions({[0] = {x = 0.25, y = 3, z = -13.25}, [1] = {x = 0, y = 0, z = "
      "13.5}}, 0.25)");
  // 0.25 has an exact float value, so this really tests the boundary: a difference must be greater
  // than the limit to be corrected. The y of 3 does not count toward it, or the ball would have
  // moved.
  EXPECT_EQ(BallPosition(game, 0), Vec3(0, 0, -13.25f));  // exactly 0.25 off: kept
  EXPECT_EQ(BallPosition(game, 1), Vec3(0, 0, 13.25f));
  Run("game:SyncAllBallPositions({[0] = {x = 0.5, y = 3, z = -13.25}, [1.9] = {x = 0, y = 0, z = "
      "13.75}}, 0.25)");
  EXPECT_EQ(BallPosition(game, 0), Vec3(0.5f, 0, -13.25f));  // y stays the ball's own
  EXPECT_EQ(BallPosition(game, 1), Vec3(0, 0, 13.75f));      // id 1.9 is ball 1
  // The warning gives the position as received, with y 3.00, although the ball kept its own
  // height.
  EXPECT_EQ(log.Count(gh::LogLevel::Warning,
                      "Sync ball 0 position: from (0.00, 0.00, -13.25) to (0.50, 3.00, -13.25)",
                      "Engine"),
            1u);
  // Being moved must not leave the ball kinematic, or the next shot could not push it.
  EXPECT_FALSE(game.balls->cueBall->thisRigidbody->isKinematic());

  // Potted balls are left alone; SetBallsPotted takes numbers.
  Run("game:SetBallsPotted({3, 5.7})");
  EXPECT_TRUE(game.balls->GetObjectBall(3)->BallIsPotted());
  // 5.7 is cut to 5, in the same way as the id 1.9 above.
  EXPECT_TRUE(game.balls->GetObjectBall(5)->BallIsPotted());
  Run("game:SyncAllBallPositions({[3] = {x = 9, y = 0, z = 9}})");
  // A synced position does not bring a potted ball back onto the table.
  EXPECT_FALSE(game.balls->GetObjectBall(3)->gameObject().activeSelf());
  Run("positions = game:GetAllActiveBallPositions()");
  // 15 object balls less the two potted, plus the cue ball, which comes last with id 0.
  EXPECT_EQ(Eval<int>("#positions"), 14);
  EXPECT_EQ(Eval<int>("positions[#positions].id"), 0);
  EXPECT_EQ(Eval<Vec3>("positions[1].position"), Vec3(0, 0, 13.75f));
}

TEST_F(BilliardsGameTest, PositionSyncPassesOverIdsBeyondTheIntRange) {
  BilliardsGame& game = Create();
  // 2^31 is one more than an int can hold, and converting such a number would be undefined, so the
  // range has to be checked first. The empty tables show that an id passed over never has its
  // position read; for a valid id they would raise an error.
  Run("game:SyncAllBallPositions({[0] = {x = 0.5, y = 0, z = -13.25}, [2^31] = {x = 1, z = 1}, "
      "[-2^31 - 1] = {x = 1, z = 1}, [1e308] = {}, [-1/0] = {}})");
  EXPECT_EQ(BallPosition(game, 0), Vec3(0.5f, 0, -13.25f));
  EXPECT_EQ(BallPosition(game, 1), Vec3(0, 0, 13.25f));
}

TEST_F(BilliardsGameTest, TouchPathAndPocketQueries) {
  BilliardsGame& game = Create();
  Frames(400);  // camera settled behind the cue ball
  Run("screen = game:ConvertToScreenPosition({x = 0, y = 0, z = 13.25})");
  EXPECT_EQ(Eval<int>("game:GetTouchedBallId(screen)"), 1);
  // Near the corner of the screen there is no ball, and -1 says so.
  EXPECT_EQ(Eval<int>("game:GetTouchedBallId({x = 1, y = 1, z = 0})"), -1);
  // The world point back from the screen point.
  Run("back = game:ConvertToWorldPosition(screen)");
  EXPECT_NEAR(glm::length(Eval<Vec3>("back") - Vec3(0, 0, 13.25f)), 0, 1e-2);

  // The two numbers bound the ids to search. 1 to 15 finds the apex ball with a clear path. 15 to
  // 15 still names its ball although others block it, so `target` means a ball was found and
  // `clear` that it can be hit. 30 to 40 holds no ball and gives -1.
  Run("clear, target = game:GetEnableHitBall(1, 15)");
  EXPECT_TRUE(Eval<bool>("clear"));
  EXPECT_EQ(Eval<int>("target"), 1);
  Run("clear, target = game:GetEnableHitBall(15, 15)");  // deep in the rack
  EXPECT_FALSE(Eval<bool>("clear"));
  EXPECT_EQ(Eval<int>("target"), 15);
  Run("clear, target = game:GetEnableHitBall(30, 40)");
  EXPECT_FALSE(Eval<bool>("clear"));
  EXPECT_EQ(Eval<int>("target"), -1);

  // A lone ball in front of a corner pocket, the cue ball behind it in line.
  for (ObjectBall* ball : game.balls->objectBalls)
    ball->ResetWithPosition({-10, 0, 20 - 1.2f * ball->ballId});
  // The other balls now stand in a column at x -10, from z 18.8 down to 2 and 1.2 apart, well away
  // from the line of this shot.
  const Vec3 ball(10, 0, 22.95f), pocket(13.45f, 0, 26.7f);
  game.balls->GetObjectBall(4)->ResetWithPosition(ball);
  // Four units back along the line from pocket to ball, at about (7.29, 20.01), so a full hit
  // sends ball 4 straight at the pocket.
  game.balls->cueBall->ResetWithPosition(ball - gh::math::Normalized(pocket - ball) * 4.0f);
  Run("game:AimToTarget(4)");
  EXPECT_EQ(game.lastAimTestBallId, 4);
  EXPECT_TRUE(Eval<bool>("game:TestBallHitPotted()"));
  // The balls have not moved; with a rail as the aimed target there is nothing to pot.
  Run("game:SetAim(180, false)");  // the head rail
  EXPECT_EQ(game.lastAimTestBallId, -1);
  EXPECT_FALSE(Eval<bool>("game:TestBallHitPotted()"));
}

TEST_F(BilliardsGameTest, HookDefaultsAndErrors) {
  // Two ways for a hook to fail: one raises an error, the other does not exist. Both are set
  // before the game is created from peer.
  Run("peer.EnablePhysics = function() error('no physics today') end peer.ApplySpinX = nil");
  BilliardsGame& game = Create();
  // Set to the opposite first, so the true checked below must come from ResetGame.
  game.applySpinX = false;
  Run("game:ResetGame()");
  EXPECT_FALSE(game.enablePhysics);  // the hook raised: the default answer
  EXPECT_TRUE(game.applySpinX);      // no hook: true
  EXPECT_TRUE(Eval<bool>("game.ApplySpinX"));
  EXPECT_GE(log.Count(gh::LogLevel::Error, "no physics today"), 1u);
}

TEST_F(BilliardsGameTest, CameraOperationsFromLua) {
  BilliardsGame& game = Create();
  EXPECT_FLOAT_EQ(Eval<float>("game:SetCameraRotateX(80)"), 70);
  EXPECT_FLOAT_EQ(Eval<float>("game:SetCameraDistance(5)"), 10);
  Run("game:SetCameraRotateY(45)");  // balls stand: the aim owns the yaw
  EXPECT_EQ(game.camera.camParentRotateTargetY, 0);
  Run("game:SetCameraViewType(Game.Billiards.GameCameraViewType.Top)");
  EXPECT_EQ(game.camera.cameraViewType, GameCameraViewType::Top);
  EXPECT_EQ(game.camera.cameraObjTransform->parent(), game.camera.cameraTopParent);
  // 40 frames are 0.67 s, longer than the half second the blend to the top view takes.
  Frames(40);
  EXPECT_EQ(game.camera.gameCamera->projectionMatrix(), game.camera.ortho);
}

TEST_F(BilliardsGameTest, MissedAimsFakePotsAndStyles) {
  BilliardsGame& game = Create();
  // High above the table an aim meets nothing: logged with the angle, guides left alone.
  game.balls->cueBall->ResetWithPosition({0, 50, 0});
  Run("game:SetAim(90, false)");
  EXPECT_EQ(log.Count(gh::LogLevel::Warning, "AIM::: Ray Cast Test Error90", "BilliardsGame"), 1u);
  // -2 is kept apart from the -1 of a rail: this aim has met nothing at all.
  EXPECT_EQ(game.lastAimTestBallId, -2);

  // Fake pot steering: a missing pocket is logged; a ball at rest is pulled toward its pocket.
  BallBase& ball = *game.balls->GetObjectBall(1);
  game.OnFakePotted(ball, 99);
  EXPECT_EQ(log.Count(gh::LogLevel::Warning, "Cannot find packet with id 99", "BilliardsGame"), 1u);
  // The ball has to be dynamic, or the pull could not change its velocity in the physics step.
  ball.SetBallKinematic(false);
  game.OnFakePotted(ball, 6);  // the head right pocket, at (13.45, 0, -26.7)
  gh::PhysicsWorld::Of(world).Step(0.02f);
  // From (0, 13.25) the pocket lies toward +x and -z, so the signs alone show that the pull goes
  // the right way.
  const Vec3 v = ball.thisRigidbody->velocity();
  EXPECT_GT(v.x, 0);
  EXPECT_LT(v.z, 0);

  // Styles by key; an unknown key changes nothing.
  Run("game:SetCueStyle('gold')");
  EXPECT_EQ(game.cue->filter->sharedMesh()->name(), "CueStick");
  EXPECT_EQ(game.cue->render->sharedMaterial()->name(), "CueGold");
  Run("game:SetCueStyle('none')");
  // The look stays gold, but the unknown key itself is stored as the current style.
  EXPECT_EQ(game.currentStyle, "none");
  EXPECT_EQ(game.cue->render->sharedMaterial()->name(), "CueGold");
}

TEST_F(BilliardsGameTest, UsableInTheFrameItIsCreatedIn) {
  // As the README's example does: no frame between creation and the first turn.
  Run("game = Game.Billiards.BilliardsGame.CreateBilliardsGame('BilliardsGame', peer) "
      "game:ResetGame() game:SetTurn('default', 0) game:SetAim(game:AimToTarget(1), false) "
      "game:SetSpin(1, 0)");
  BilliardsGame& game = *Eval<BilliardsGame*>("game");
  // Started before any tick, so the calls chained onto the creation already had a working game.
  EXPECT_TRUE(game.started());
  EXPECT_EQ(IBilliardsController::Of(world), &game);
  Frames(1);
  EXPECT_TRUE(game.guideLinesRender->gameObject().activeSelf());
  // Side spin turns the target's departure by 6 degrees per unit.
  const CueBall& cueBall = *game.balls->cueBall;
  EXPECT_NEAR(gh::math::Angle(cueBall.aimReboundForward, cueBall.lastTargetVector), 6, 1e-3);
  EXPECT_EQ(game.aimHitBallForward, cueBall.lastTargetVector);
}

TEST_F(BilliardsGameTest, NonFiniteNumbersAreRefusedAndPowerIsClamped) {
  BilliardsGame& game = Create();
  // Globals, so that each of the chunks below can use them.
  Run("game:ResetGame() game:SetTurn('default', 2) nan, inf = 0/0, 1/0");
  const Vec3 home = BallPosition(game, 0);
  struct Case {
    const char* call;
    const char* message;
  } cases[] = {
      {"game:HitBall(nan)", "HitBall: the power must be a finite number"},
      {"game:HitBall(inf)", "HitBall: the power must be a finite number"},
      {"game:HitBall(-inf, 0.3)", "HitBall: the power must be a finite number"},
      {"game:HitBall(0.5, nan)", "HitBall: the duration must be a finite number"},
      {"game:SetPower(nan)", "SetPower: the power must be a finite number"},
      {"game:SetPower(0.5, inf)", "SetPower: the duration must be a finite number"},
      {"game:SetAim(nan)", "SetAim: the aim must be a finite number"},
      {"game:SetSpin(nan, 0)", "SetSpin: the side spin must be a finite number"},
      {"game:SetSpin(0, -inf)", "SetSpin: the follow or draw must be a finite number"},
      {"game:MoveCueBallTo({x = nan, y = 0, z = -10})",
       "MoveCueBallTo: the position must be a vector of finite numbers"},
      {"game:MoveCueBallTo({x = 0, y = 0, z = -inf})",
       "MoveCueBallTo: the position must be a vector of finite numbers"},
  };
  for (const Case& c : cases) {
    // Searched for within the error, since Lua may put the place of the call in front of the
    // message.
    const std::string error = ErrorOf(c.call);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.call << ": " << error;
  }
  // Half a second is longer than the strike delay, so a refused HitBall that had still started one
  // would show up here.
  Frames(30);
  EXPECT_EQ(BallPosition(game, 0), home);
  EXPECT_FALSE(game.isHitDelay);
  EXPECT_TRUE(game.isBallsStanding);
  // The two refused moves must leave the held ball where it was and still able to be put down.
  Run("blocked, position = game:PutDownCueBall()");
  EXPECT_FALSE(Eval<bool>("blocked"));
  EXPECT_EQ(Eval<Vec3>("position"), home);

  // Power outside 0..1 is held to it: the cue's pull-back and the strike.
  Run("game:SetPower(-3, 0)");
  // The duration 0 puts the cue at its pull-back at once, so the result can be read without
  // running a frame. -3 becomes 0 and 7 becomes 1, where the cue holder stands at z -4.1.
  EXPECT_EQ(game.hitPower, 0);
  Run("game:SetPower(7, 0)");
  EXPECT_EQ(game.hitPower, 1);
  EXPECT_FLOAT_EQ(game.cue->cueTransform->localPosition().z, -4.1f);
  Run("game:SetAim(0, false) game:HitBall(1e6)");
  Frames(20);
  ASSERT_FALSE(game.isBallsStanding);
  // A power of 1e6 strikes like a power of 1, at a speed of about 100.
  EXPECT_NEAR(game.balls->cueBall->velocityOnHit, 100, 5);
  EXPECT_TRUE(UntilAllStand(game, 30));
}

TEST_F(BilliardsGameTest, PositionSyncRefusesMalformedEntriesNamingThem) {
  BilliardsGame& game = Create();
  const char* malformed[][2] = {
      {"{[3] = 5}", "the position of ball 3 is not a vector"},
      {"{[0] = {x = 1, y = 0, z = 2}, [4] = {x = 1}}", "the position of ball 4 is not a vector"},
      {"{[5] = {x = 'a', z = 1}}", "the position of ball 5 is not a vector"},
      {"{[6] = {x = 0/0, y = 0, z = 1}}", "the position of ball 6 is not a vector"},
      {"{[7] = {x = 1/0, y = 0, z = 1}}", "the position of ball 7 must be a vector of finite"},
  };
  // A NaN is reported as not being a vector, while an infinite number is read and then refused as
  // not finite. A missing z is an error, but a missing y is not.
  for (const auto& [positions, message] : malformed) {
    const std::string error = ErrorOf(std::string("game:SyncAllBallPositions(") + positions + ")");
    EXPECT_NE(error.find(std::string("SyncAllBallPositions: ") + message), std::string::npos)
        << positions << ": " << error;
  }
  // Nothing moved, not even the well-formed entry beside a bad one.
  EXPECT_EQ(BallPosition(game, 0), Vec3(0, 0, -13.25f));
  // The origin is where a bad entry read as zeros would have put these balls.
  for (int id = 3; id <= 7; ++id) EXPECT_NE(BallPosition(game, id), Vec3(0));
  // Positional vectors and a left-out y still read.
  Run("game:SyncAllBallPositions({[0] = {1, 0, -12}, [2] = {x = 4, z = 5}})");
  EXPECT_EQ(BallPosition(game, 0), Vec3(1, 0, -12));
  EXPECT_EQ(BallPosition(game, 2), Vec3(4, 0, 5));
}

TEST_F(BilliardsGameTest, AShotStillMovingAtItsTimeLimitIsStopped) {
  BilliardsGame& game = Create();
  game.maxShotSeconds = 0.5f;
  // The second argument shortens the strike delay to 0.1 s, so the 8 frames below (0.13 s) reach
  // the strike.
  Run("game:ResetGame() game:SetTurn('default', 0) game:SetAim(0, false) game:HitBall(1, 0.1)");
  ClearCalls();
  Frames(8);
  ASSERT_FALSE(game.isBallsStanding);
  for (int frame = 0; frame < 40 && !game.isBallsStanding; ++frame) Frames(1);
  ASSERT_TRUE(game.isBallsStanding);
  // The limit is noticed between physics steps, so the time may run over by a few of them.
  EXPECT_LE(game.shotTime(), 0.5f + 3 * world.time().fixedDeltaTime);
  EXPECT_EQ(log.Count(gh::LogLevel::Warning, "stopped where they are", "BilliardsGame"), 1u);
  // Takes the text after the last space. With a single hook in the list rfind finds none, and npos
  // + 1 wraps to 0, which gives the whole string.
  EXPECT_EQ(Calls().substr(Calls().rfind(' ') + 1), "OnAllBallsStand");
  // Object balls potted during the shot are not active and are left out.
  std::vector<BallBase*> all{game.balls->cueBall};
  for (ObjectBall* ball : game.balls->SelectAllActiveBalls()) all.push_back(ball);
  for (BallBase* ball : all) {
    EXPECT_TRUE(ball->BallIsStanding()) << ball->BallId();
    // Exactly zero: the bodies have to be stopped, not just reported as standing, or they would
    // roll on into the next turn.
    EXPECT_EQ(ball->thisRigidbody->velocity(), Vec3(0)) << ball->BallId();
  }
  // The next shot has its own time.
  Run("game:SetTurn('default', 0) game:SetAim(180, false) game:HitBall(0.2, 0.1)");
  Frames(10);
  // A time carried over from the last shot would already be at the limit, and this one would be
  // stopped at once.
  EXPECT_LT(game.shotTime(), 0.5f);
}

// A hundred games made and ended leave nothing behind: objects, physics
// bodies, sound channels, Lua memory, the controller slot. (Frame time is
// measured by bench_billiards_lifecycle.)
TEST_F(BilliardsGameTest, AHundredGamesMadeAndEndedLeaveNothingBehind) {
  // With sound off the games might open no channels, and the count below would prove little.
  SoundManager::GetInstance(world).SetSoundEnable(true);
  auto playOneGame = [&](int n) {
    Run("game = Game.Billiards.BilliardsGame.CreateBilliardsGame('BilliardsGame', peer) "
        "game:ResetGame() game:SetTurn('default', 0) game:SetAim(game:AimToTarget(1), false) "
        "game:HitBall(1, 0.1)");
    // Valid just until the game is destroyed below; nothing may use it after that.
    BilliardsGame& game = *Eval<BilliardsGame*>("game");
    game.maxShotSeconds = 1;  // a second of the break: contacts, rail sounds, pots
    EXPECT_TRUE(UntilAllStand(game, 3)) << "game " << n;
    // Odd games end through the script's Destroy, even ones through the controller's object, so
    // both ways out are covered.
    if (n % 2)
      Run("game:Destroy() game = nil");
    else  // destroying the controller's own object takes the rest too
      world.Destroy(game.gameObject());
    ClearCalls();
    // Destruction is spread over several frames, so the counts are right only after these have
    // run.
    Frames(3);  // the rest goes a frame after the controller, ball channels a frame later
    EXPECT_EQ(Eval<bool>("Game.Billiards.BilliardsGame.Instance == nil"), true) << "game " << n;
  };
  auto luaKilobytes = [&] {
    // Two full collections: Lua runs the finalizers of userdata in the first, and can free their
    // memory only in the next.
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return lua_gc(L, LUA_GCCOUNT, 0);
  };
  // The first game is not measured. It creates what is made once and then kept, and the counts
  // taken after it are what the other 99 games must return to.
  playOneGame(0);
  const size_t objects = world.ObjectCount();
  const int bodies = gh::PhysicsWorld::Of(world).bullet().getNumCollisionObjects();
  const size_t channels = SoundManager::Instance()->soundAudios().size();
  const int kilobytes = luaKilobytes();
  for (int n = 1; n < 100; ++n) playOneGame(n);
  EXPECT_EQ(world.ObjectCount(), objects);
  EXPECT_EQ(gh::PhysicsWorld::Of(world).bullet().getNumCollisionObjects(), bodies);
  EXPECT_EQ(SoundManager::Instance()->soundAudios().size(), channels);
  // The binding keeps the userdata of destroyed objects until its cache's next
  // sweep (a few hundred at most): some kilobytes, not a table per game.
  EXPECT_LE(luaKilobytes(), kilobytes + 48);
  // Ending a game gives the automatic physics step back to the world and frees the controller slot
  // for the next one.
  EXPECT_TRUE(gh::PhysicsWorld::Of(world).autoSimulation());
  EXPECT_EQ(IBilliardsController::Of(world), nullptr);
}

TEST_F(BilliardsGameTest, SamplePatchDemoPlaysBothTurns) {
  state.AddPackagePath((testing::SamplePatch()).string());
  // print is replaced to collect the demo's lines, and the callback given to run sets the flag
  // that ends the loop below.
  Run(R"lua(
    lines = {}
    print = function(text) lines[#lines + 1] = text end
    finished = false
    require("billiards_demo").run(function() finished = true end)
  )lua");
  // At most 120 seconds of simulated time, so a demo that gets stuck fails instead of hanging.
  for (int i = 0; i < 60 * 120 && !Eval<bool>("finished"); ++i) Frames(1);
  ASSERT_TRUE(Eval<bool>("finished"));
  const std::string out = Eval<std::string>("table.concat(lines, '\\n')");
  size_t at = 0;
  for (const char* expected :
       {"created true", "EnablePhysics true", "ResetAim", "CheckEnableFirstTouchBall 1", "OnCueHit",
        "OnShotFirstTouchBall 1", "OnAllBallsStand local", "synced", "EnablePhysics false",
        "ResetAim", "key frames 5", "OnCueHit", "OnAllBallsStand replay", "done"}) {
    // Each search starts at the last match, so the lines must come in this order with others
    // allowed in between. ResetAim and OnCueHit are listed twice, once per turn, and the second
    // has to be found after the first turn has ended.
    size_t found = out.find(std::string("billiards: ") + expected, at);
    ASSERT_NE(found, std::string::npos) << expected << " missing or out of order in\n" << out;
    at = found;
  }
}

}  // namespace
}  // namespace Game::Billiards
