// Lua binding of the billiards controller, module "Game.Billiards".
//
// clang-format off
//   local game = Game.Billiards.BilliardsGame.CreateBilliardsGame("BilliardsGame", peer)
//   game:ResetGame()
//   local invalid, position = game:SetTurn("default", 1)   -- out parameters come back as results
//   local blocked, placed = game:PutDownCueBall()
//   game:SetAim(game:AimToTarget(1), false)
//   game:HitBall(0.6)                                      -- power 0..1; NaN or inf raise
//   game:SyncAllBallPositions({[0] = {x = 0, y = 0, z = -13.25}}, 0.01)
//   game:Destroy()                                         -- the whole game goes
// clang-format on
//
// Hooks are the peer's functions (see billiards_game_hooks.h); every hook
// gets the peer table as its first argument.
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "billiards/lua_billiards_game.h"

#include "billiards/billiards_game.h"
#include "billiards/packet_force.h"
#include "platform/engine/world.h"
#include "platform/lua/bind.h"
#include "scripting/lua_injectable_script.h"

namespace Game::Billiards {
namespace {

using gh::Vec3;
using Script = InjectableScriptOf<IBilliardsGame, BilliardsGameDefault>;

// The world pointer sits in the registry under a fixed key. A missing entry reads as nil, for
// which lua_touserdata gives null, and that ends in the exception.
gh::World& WorldOf(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, "gamehost.world");
  auto* world = static_cast<gh::World*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (!world) throw std::runtime_error("this Lua state has no world");
  return *world;
}

// One coordinate of a position entry: field `name`, else array slot `slot`.
// Nothing when it is missing, NaN when it is not a number.
std::optional<lua_Number> Coordinate(lua_State* L, int table, const char* name, int slot) {
  lua_getfield(L, table, name);
  if (lua_isnil(L, -1)) {
    // The nil goes before the slot is pushed, so one value is left for the pop at the end on
    // either path.
    lua_pop(L, 1);
    lua_rawgeti(L, table, slot);
  }
  std::optional<lua_Number> n;
  // lua_type is strict: the string "5" is not converted but becomes NaN. That lets the caller tell
  // a wrong value from a missing one, which stays empty.
  if (lua_type(L, -1) == LUA_TNUMBER)
    n = lua_tonumber(L, -1);
  else if (!lua_isnil(L, -1))
    n = std::nan("");
  lua_pop(L, 1);
  return n;
}

// The position of one entry: x and z are required, y may be left out (the
// ball keeps its height). Anything else is an error naming the entry.
Vec3 CheckPosition(lua_State* L, int value, int id) {
  // A value that is not a table leaves all three empty and so meets the same error as a missing x.
  // {x = 1, z = 2} passes and gives (1, 0, 2), while adding y = "a" to it raises.
  std::optional<lua_Number> x, y, z;
  if (lua_type(L, value) == LUA_TTABLE) {
    x = Coordinate(L, value, "x", 1);
    y = Coordinate(L, value, "y", 2);
    z = Coordinate(L, value, "z", 3);
  }
  if (!x || !z || std::isnan(*x) || std::isnan(*z) || (y && std::isnan(*y)))
    throw std::invalid_argument("SyncAllBallPositions: the position of ball " + std::to_string(id) +
                                " is not a vector {x =, y =, z =}");
  return Vec3(static_cast<float>(*x), static_cast<float>(y.value_or(0)), static_cast<float>(*z));
}

// game:SyncAllBallPositions(positions [, precise]): positions maps ball ids
// (numbers, truncated) to positions {x =, y =, z =} (y may be left out); a
// key beyond the int range names no ball and is passed over.
int SyncAllBallPositions(lua_State* L) {
  BilliardsGame& game = gh::lua::Check<BilliardsGame&>(L, 1);
  luaL_checktype(L, 2, LUA_TTABLE);
  // An explicit nil gets the default too.
  const float precise = lua_isnoneornil(L, 3) ? 0.001f : gh::lua::Check<float>(L, 3);
  std::map<int, Vec3> positions;
  // A nil key starts the traversal. Entries are collected first and the game is called once at the
  // end, so a bad entry raises before any ball is touched.
  lua_pushnil(L);
  while (lua_next(L, 2)) {
    // Keys that are not numbers, numeric strings included, become NaN, which fails both
    // comparisons below. 1.9 becomes 1; if two keys truncate to the same id, the one visited last
    // wins.
    const double key = lua_type(L, -2) == LUA_TNUMBER ? std::trunc(lua_tonumber(L, -2)) : NAN;
    // Checked before the cast, because converting a double outside the int range is undefined.
    if (key >= std::numeric_limits<int>::min() && key <= std::numeric_limits<int>::max()) {
      const int id = static_cast<int>(key);
      // The value is on top of the stack, and its absolute index stays right while Coordinate
      // pushes more.
      positions[id] = CheckPosition(L, lua_gettop(L), id);
    }
    // Drops the value but keeps the key, which lua_next needs to find the next entry.
    lua_pop(L, 1);
  }
  game.SyncAllBallPositions(positions, precise);
  return 0;
}

// game:GetAllActiveBallPositions() -> { {id = n, position = {x, y, z}}, ... }
int GetAllActiveBallPositions(lua_State* L) {
  BilliardsGame& game = gh::lua::Check<BilliardsGame&>(L, 1);
  const auto positions = game.GetAllActiveBallPositions();
  lua_createtable(L, static_cast<int>(positions.size()), 0);
  int index = 0;
  for (const auto& [id, position] : positions) {
    // Each entry carries its own id, because the array index just counts from 1 and need not match
    // it.
    lua_createtable(L, 0, 2);
    gh::lua::Push(L, id);
    lua_setfield(L, -2, "id");
    gh::lua::Push(L, position);
    lua_setfield(L, -2, "position");
    // Pops the finished entry, leaving the result array on top for the next round.
    lua_rawseti(L, -2, ++index);
  }
  return 1;
}

// The member pointer is a template argument, so the lambdas capture nothing and each rig gets its
// own pair of accessors.
template <gh::Transform* BilliardsCamera::*Rig>
void CameraRigProperty(gh::lua::ClassBuilder<BilliardsGame>& c, const char* name) {
  c.Property(
      name, [](BilliardsGame& g) { return g.camera.*Rig; },
      [](BilliardsGame& g, gh::Transform* rig) { g.camera.*Rig = rig; });
}

}  // namespace

void RegisterBilliardsGameLua(gh::lua::Binder& b) {
  // Script, the base that BilliardsGame names below, is bound here first.
  BindInjectableScriptOf<IBilliardsGame, BilliardsGameDefault>(
      b, "InjectableScript_Game_Billiards_IBilliardsGame_Game_Billiards_BilliardsGameDefault");
  gh::lua::ModuleBuilder module = b.Module("Game.Billiards");
  module.Enum<CueState>(
      "CueState",
      {{"Normal", CueState::Normal}, {"Break", CueState::Break}, {"Free", CueState::Free}});
  module.Enum<GameCameraViewType>("GameCameraViewType", {{"Top", GameCameraViewType::Top},
                                                         {"Normal", GameCameraViewType::Normal},
                                                         {"Opponent", GameCameraViewType::Opponent},
                                                         {"Free", GameCameraViewType::Free}});
  // Bound without members of its own, so that a script can hold the value of the packetsManager
  // property and assign it.
  module.Class<PacketsManager, gh::Behaviour>("PacketsManager");

  auto c = module.Class<BilliardsGame, Script>("BilliardsGame");
  // Two overloads share the name: (name, peer) and (name, ballsName, peer). The lua_State is not a
  // script argument; it serves to find the world.
  c.Function(
       "CreateBilliardsGame",
       [](lua_State* L, const std::string& name, gh::lua::TableRef peer) -> BilliardsGame& {
         return BilliardsGame::CreateBilliardsGame(WorldOf(L), name, std::move(peer));
       },
       [](lua_State* L, const std::string& name, const std::string& ballsName,
          gh::lua::TableRef peer) -> BilliardsGame& {
         return BilliardsGame::CreateBilliardsGame(WorldOf(L), name, ballsName, std::move(peer));
       })
      .StaticProperty("Instance", [] { return BilliardsGame::Instance(); })
      .Function("Destroy", &BilliardsGame::Destroy)
      // Turns and shots.
      .Function("ResetGame", &BilliardsGame::ResetGame)
      .Function("SetTurn",
                [](BilliardsGame& g, const std::string& style, int state) {
                  // The out parameter and the return value travel back together as two results,
                  // flag first; the cue ball functions below follow the same pattern. The state
                  // arrives as the enum's number, so Break is 1.
                  Vec3 position(0);
                  bool invalid = g.SetTurn(style, static_cast<CueState>(state), position);
                  return std::tuple<bool, Vec3>(invalid, position);
                })
      .Function("SetCueStyle", &BilliardsGame::SetCueStyle)
      .Function("PickUpCueBall",
                [](BilliardsGame& g) {
                  Vec3 position(0);
                  bool invalid = g.PickUpCueBall(position);
                  return std::tuple<bool, Vec3>(invalid, position);
                })
      .Function("MoveCueBallTo",
                [](BilliardsGame& g, const Vec3& to) {
                  Vec3 position(0);
                  bool invalid = g.MoveCueBallTo(to, position);
                  return std::tuple<bool, Vec3>(invalid, position);
                })
      .Function("PutDownCueBall",
                [](BilliardsGame& g) {
                  Vec3 position(0);
                  bool blocked = g.PutDownCueBall(position);
                  return std::tuple<bool, Vec3>(blocked, position);
                })
      .Function("GetTouchedBallId", &BilliardsGame::GetTouchedBallId)
      .Function("GetEnableHitBall",
                [](BilliardsGame& g, int minId, int maxId) {
                  // A script sees -1 unless the call stores a target.
                  int target = -1;
                  bool clear = g.GetEnableHitBall(minId, maxId, target);
                  return std::tuple<bool, int>(clear, target);
                })
      .Function("AimToTarget", &BilliardsGame::AimToTarget)
      .Function("SetAim",
                [](BilliardsGame& g, float aim, std::optional<bool> showAnim) {
                  // Only an explicit false turns the animation off; nil or omission leaves it on.
                  g.SetAim(aim, showAnim.value_or(true));
                })
      .Function("SetSpin", &BilliardsGame::SetSpin)
      .Function("SetPower",
                [](BilliardsGame& g, float power, std::optional<float> duration) {
                  g.SetPower(power, duration.value_or(0.2f));
                })
      .Function("HitBall",
                [](BilliardsGame& g, float power, std::optional<float> duration) {
                  // Leaving the duration out gives 0.3 here but 0.2 in SetPower.
                  g.HitBall(power, duration.value_or(0.3f));
                })
      .Function("TestBallHitPotted", &BilliardsGame::TestBallHitPotted)
      .Function("AddBallState", &BilliardsGame::AddBallState)
      .Function("GetAllActiveBallPositions", &GetAllActiveBallPositions)
      .Function("SyncAllBallPositions", &SyncAllBallPositions)
      // Ids are any numbers, truncated; one no int holds names no ball.
      .Function("SetBallsPotted",
                [](BilliardsGame& g, const std::vector<double>& numbers) {
                  std::vector<int> ids;
                  // The bounds are computed in double, so stepping past the int limits does not
                  // overflow. They are exclusive because truncation goes toward zero: 2147483647.9
                  // still becomes 2147483647, while 2147483648 is dropped, and NaN fails both
                  // tests.
                  for (double n : numbers)
                    if (n > INT_MIN - 1.0 && n < INT_MAX + 1.0)
                      ids.push_back(static_cast<int>(std::trunc(n)));
                  g.SetBallsPotted(ids);
                })
      .Function("SetRandomSeed", &BilliardsGame::SetRandomSeed)
      // Camera.
      .Function("SetCameraViewType",
                [](BilliardsGame& g, int type) {
                  g.SetCameraViewType(static_cast<GameCameraViewType>(type));
                })
      .Function("SetCameraRotateX", &BilliardsGame::SetCameraRotateX)
      .Function("SetCameraRotateY", &BilliardsGame::SetCameraRotateY)
      .Function("SetCameraDistance", &BilliardsGame::SetCameraDistance)
      .Function("ConvertToScreenPosition", &BilliardsGame::ConvertToScreenPosition)
      .Function("ConvertToWorldPosition", &BilliardsGame::ConvertToWorldPosition)
      .Property("ApplySpinX", [](BilliardsGame& g) { return g.applySpinX; })
      .Property("packetsManager", &BilliardsGame::packetsManager, &BilliardsGame::packetsManager);
  // The rigs are fields of the game's camera member, so they cannot be bound as direct member
  // pointers the way packetsManager is.
  CameraRigProperty<&BilliardsCamera::cameraTopParent>(c, "cameraTopParent");
  CameraRigProperty<&BilliardsCamera::cameraNormalParent>(c, "cameraNormalParent");
  CameraRigProperty<&BilliardsCamera::cameraOpponentParent>(c, "cameraOpponentParent");
  CameraRigProperty<&BilliardsCamera::cameraFreeViewParent>(c, "cameraFreeViewParent");
}

}  // namespace Game::Billiards
