#pragma once
// The script hooks of the billiards controller. The controller calls every
// hook on its hook object; the default one (BilliardsGameDefault) forwards
// each to the Lua peer's function of a fixed name and gives the built-in
// answer when the peer lacks it:
//
//   EnablePhysics()            "EnablePhysics"              -> bool, true without the hook
//   ApplySpinX()               "ApplySpinX"                 -> bool, true without the hook
//   OnStartAim()               "ResetAim"
//   OnCueHit()                 "OnCueHit" (after forgetting the shot's rail reports)
//   OnRailHitBall(ball)        "OnRailHitBall"(id), once per ball per shot
//   OnAllBallsStand()          "OnAllBallsStand"
//   OnBallPot(ball)            "OnBallPot"(id), then the ball's OnPot()
//   OnShotFirstTouchBall(ball) "OnShotFirstTouchBall"(id)
//   EnableFirstTouchBall(id)   "CheckEnableFirstTouchBall"(id) -> bool, true without the hook
//
// A hook that raises a Lua error answers the default result of its type
// (false), as every injectable script does.
#include <array>
#include <string>
#include <vector>

#include "scripting/lua_callable.h"

namespace Game {
class InjectableScript;
}

namespace Game::Billiards {

class BallBase;

class IBilliardsGameProtocol {
 public:
  virtual ~IBilliardsGameProtocol() = default;
  virtual bool EnablePhysics() = 0;
  virtual bool ApplySpinX() = 0;
  virtual void OnStartAim() = 0;
  virtual void OnCueHit() = 0;
  virtual void OnRailHitBall(BallBase& ball) = 0;
  virtual void OnAllBallsStand() = 0;
  virtual void OnBallPot(BallBase& ball) = 0;
  virtual void OnShotFirstTouchBall(BallBase& ball) = 0;
  virtual bool EnableFirstTouchBall(int ballId) = 0;
};

class IBilliardsGame : public ILuaCallable, public IBilliardsGameProtocol {};

class BilliardsGameDefault : public IBilliardsGame {
 public:
  static constexpr int MaxBallCount = 22;

  void SetScript(InjectableScript* script) override { this->script = script; }
  std::vector<std::string> LuaFunctionNames() const override;

  bool EnablePhysics() override;
  bool ApplySpinX() override;
  void OnStartAim() override;
  void OnCueHit() override;
  void OnRailHitBall(BallBase& ball) override;
  void OnAllBallsStand() override;
  void OnBallPot(BallBase& ball) override;
  void OnShotFirstTouchBall(BallBase& ball) override;
  bool EnableFirstTouchBall(int ballId) override;

  InjectableScript* script = nullptr;
  // 1 for a ball whose rail contact was reported since the last strike.
  std::array<int, MaxBallCount> railHitBallArray{};

 protected:
  // The peer's answer, or true when it has no such hook.
  bool AskOrTrue(const char* hook, const int* ballId = nullptr);
};

}  // namespace Game::Billiards
