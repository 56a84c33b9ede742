/*
 * Passes the events and questions of the controller on to an optional Lua script. Questions go
 * through AskOrTrue, which falls back to true, and events are dropped when no script is set. The
 * only state kept between calls is the rail table, which OnCueHit clears and OnRailHitBall fills.
 */
#include "billiards/billiards_game_hooks.h"

#include "billiards/ball_base.h"
#include "scripting/injectable_script.h"

namespace Game::Billiards {

// These names must match the strings used in the calls below; note that OnStartAim and
// EnableFirstTouchBall use different names in Lua.
std::vector<std::string> BilliardsGameDefault::LuaFunctionNames() const {
  return {"EnablePhysics", "ApplySpinX",      "ResetAim",  "CheckEnableFirstTouchBall", "OnCueHit",
          "OnRailHitBall", "OnAllBallsStand", "OnBallPot", "OnShotFirstTouchBall"};
}

bool BilliardsGameDefault::AskOrTrue(const char* hook, const int* ballId) {
  if (!script) return true;
  bool answer = false;
  // The return value says whether the hook exists and `answer` what it said, so a hook that
  // answers false is not mistaken for a missing one.
  const bool defined =
      ballId ? script->InvokeLua(hook, answer, *ballId) : script->InvokeLua(hook, answer);
  return defined ? answer : true;
}

bool BilliardsGameDefault::EnablePhysics() {
  return AskOrTrue("EnablePhysics");
}
bool BilliardsGameDefault::ApplySpinX() {
  return AskOrTrue("ApplySpinX");
}
bool BilliardsGameDefault::EnableFirstTouchBall(int ballId) {
  return AskOrTrue("CheckEnableFirstTouchBall", &ballId);
}

void BilliardsGameDefault::OnStartAim() {
  if (script) script->CallLua("ResetAim");
}

void BilliardsGameDefault::OnCueHit() {
  railHitBallArray.fill(0);
  if (script) script->CallLua("OnCueHit");
}

void BilliardsGameDefault::OnRailHitBall(BallBase& ball) {
  const int id = ball.BallId();
  // Ids outside the table cannot be reported (the set keeps them below 22).
  if (id < 0 || id >= MaxBallCount || railHitBallArray[id] != 0) return;
  // Marked before the script is called, so a second contact of the same ball is dropped even if it
  // is reported during that call.
  railHitBallArray[id] = 1;
  if (script) script->CallLua("OnRailHitBall", id);
}

void BilliardsGameDefault::OnAllBallsStand() {
  if (script) script->CallLua("OnAllBallsStand");
}

void BilliardsGameDefault::OnBallPot(BallBase& ball) {
  if (script) script->CallLua("OnBallPot", ball.BallId());
  // Runs with or without a script, and after it, so the script hears of the pot before the ball
  // reacts.
  ball.OnPot();
}

void BilliardsGameDefault::OnShotFirstTouchBall(BallBase& ball) {
  if (script) script->CallLua("OnShotFirstTouchBall", ball.BallId());
}

}  // namespace Game::Billiards
