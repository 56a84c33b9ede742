#pragma once
// The billiards scene's controller, and the only billiards object that the
// scripts drive. It owns the turn flow (aim, spin, power, strike, ball in
// hand), decides when all balls stand, reports shot events to the script
// through its hooks (billiards_game_hooks.h), replays the server's ball key
// frames, corrects ball positions from the server, and drives the camera
// (billiards_camera.h).
//
// Turn cycle, driven by the scripts: ResetGame -> SetTurn (Normal: aiming;
// Break or Free: ball in hand -> MoveCueBallTo ... -> PutDownCueBall ->
// aiming) -> SetAim / AimToTarget, SetSpin, SetPower -> HitBall -> (after
// the strike animation) balls move, under local physics or replaying the
// server's key frames fed through AddBallState -> OnAllBallsStand -> the
// scripts sync positions, mark potted balls and start the next turn.
// `isBallsStanding` gates aiming, spin, power and the strike.
//
// While the balls move the controller steps the physics world itself (its
// automatic simulation is off from the start), then the balls' own steps.
// A shot ends in a stand within `maxShotSeconds` of game time: balls still
// moving then are stopped where they are.
//
// A game made by CreateBilliardsGame is ready in the frame it is made in (it
// starts at once, not at its first frame), and Destroy() ends it whole: the
// objects of its templates go at the end of the frame, and automatic physics
// comes back on. Destroying the controller's object does the same.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "billiards/billiards_camera.h"
#include "billiards/billiards_controller.h"
#include "billiards/billiards_game_hooks.h"
#include "billiards/cue_state.h"
#include "billiards/cue_styles.h"
#include "platform/engine/object.h"
#include "platform/physics3d/physics_types.h"
#include "scripting/injectable_script.h"

namespace gh {
class Camera;
class GameObject;
class Transform;
}  // namespace gh

namespace Game::Billiards {

class BallBase;
class BilliardsBalls;
class Cue;
class CueBall;
class GuideLinesRender;
class PacketsManager;

class BilliardsGame : public InjectableScriptOf<IBilliardsGame, BilliardsGameDefault>,
                      public IBilliardsController {
 public:
  BilliardsGame();
  ~BilliardsGame() override;

  // The running controller (set when it starts), or null.
  static BilliardsGame* Instance() { return _inst.Get(); }

  // Power is clamped to this range (the cue's full pull-back at 1).
  static constexpr float MinPower = 0;
  static constexpr float MaxPower = 1;

  // Loads the template through the world's templates, instantiates it at the
  // origin, binds the peer and starts the game. Throws when the template is
  // unknown or has no BilliardsGame; a failing start is logged.
  static BilliardsGame& CreateBilliardsGame(gh::World& world, const std::string& templateName,
                                            gh::lua::TableRef peerTable);
  // The same, with the balls from a template of their own.
  static BilliardsGame& CreateBilliardsGame(gh::World& world, const std::string& templateName,
                                            const std::string& ballsTemplateName,
                                            gh::lua::TableRef peerTable);

  // Ends the game: the objects CreateBilliardsGame made (or, for a game placed
  // otherwise, the controller's own object) are destroyed at the end of the
  // frame, and with them every ball, trigger, routine and hook.
  void Destroy();

  // Editor-set.
  Cue* cue = nullptr;
  CueStyles* styles = nullptr;
  BilliardsBalls* balls = nullptr;
  GuideLinesRender* guideLinesRender = nullptr;
  PacketsManager* packetsManager = nullptr;
  std::uint32_t ballsTouchLayerMask = 0;
  std::uint32_t ballLineLayerMask = 0;
  std::string currentStyle;
  // Game time after the strike by which every ball stands.
  float maxShotSeconds = 30;
  // The camera's fields (gameCamera, the rigs, cameraViewType, ...).
  BilliardsCamera camera;

  // Turn state.
  gh::Transform* cueBallTransform = nullptr;
  CueState cueState = CueState::Normal;
  gh::Vec3 aimForward{0, 0, 1};
  gh::Vec3 aimHitPoint{0};
  gh::Vec3 aimCueBallReboundForward{0};
  gh::Vec3 aimHitBallForward{0};
  gh::RaycastHit lineHit;
  int lastAimTestBallId = -2;  // -1 not a ball, -2 none yet
  float hitPower = 0;
  bool isHitDelay = false;
  bool isBallsStanding = true;
  bool cueBallInHand = false;
  bool cueBallPotted = false;
  gh::Vec3 cueBallPosOnHit{0};
  gh::Vec3 cueBallMovePosition{0};
  bool enablePhysics = true;
  bool applySpinX = true;

  // The start-up, run when the controller first starts: throws
  // std::runtime_error "Cannot start with out camera!" or "Cannot start with
  // out balls!" (the controller is then already Instance and automatic
  // physics is already off).
  void StartGame();

  // Turn and shot operations. Numbers that must be finite (positions, power,
  // durations) throw std::invalid_argument when they are not.
  void ResetGame();
  // Returns (in hand and the position invalid, cue ball position).
  bool SetTurn(const std::string& cueStyle, CueState state, gh::Vec3& cueBallPosition);
  void SetCueStyle(const std::string& styleKey);
  bool PickUpCueBall(gh::Vec3& finalPosition);
  bool MoveCueBallTo(const gh::Vec3& worldPosition, gh::Vec3& finalPosition);
  bool PutDownCueBall(gh::Vec3& finalPosition);
  int GetTouchedBallId(const gh::Vec3& screenPos);
  bool GetEnableHitBall(int minId, int maxId, int& targetId);
  float AimToTarget(int ballId);
  void SetAim(float aim, bool showAnim = true);
  void SetSpin(float x, float y);
  void SetPower(float power, float animDuration = 0.2f);
  void HitBall(float power, float animDuration = 0.3f);
  bool TestBallHitPotted();
  void AddBallState(int ballId, float time, float posX, float posY, float velX, float velY,
                    float angular, float rotation, float linearDamping, float angularDamping,
                    float accX, float accY, float accDamping, int pocketId, int hitBallId,
                    int hitRailId);
  std::vector<std::pair<int, gh::Vec3>> GetAllActiveBallPositions() const;
  void SyncAllBallPositions(const std::map<int, gh::Vec3>& positionMap, float precise = 0.001f);
  void SetBallsPotted(const std::vector<int>& ballIds);
  void SetRandomSeed(int seed);

  // Camera operations.
  void SetCameraViewType(GameCameraViewType type) { camera.SetCameraViewType(type); }
  float SetCameraRotateX(float rotateX) { return camera.SetCameraRotateX(rotateX); }
  void SetCameraRotateY(float rotateY) { camera.SetCameraRotateY(rotateY, !isBallsStanding); }
  float SetCameraDistance(float value) { return camera.SetCameraDistance(value); }
  gh::Vec3 ConvertToScreenPosition(const gh::Vec3& worldPos) const {
    return camera.ConvertToScreenPosition(worldPos);
  }
  gh::Vec3 ConvertToWorldPosition(const gh::Vec3& screenPos) const {
    return camera.ConvertToWorldPosition(screenPos);
  }

  // The value taken from the hook at ResetGame.
  bool ApplySpinX() const override { return applySpinX; }

  // Callbacks from the balls and triggers.
  void OnBallStand(BallBase& ball) override;
  void CheckAllBallsStand();
  void OnFakePotted(BallBase& ball, int packetId) override;
  void OnBallPot(BallBase& ball) override;
  void OnShotFirstTouchBall(BallBase& ball) override;
  void OnRailHitBall(BallBase& ball) override;
  void OnBreakOffHitBalls(const gh::Vec3& velocity) override;
  gh::Camera* GameCamera() const override { return camera.gameCamera; }
  // The strike itself, `animDuration` after HitBall.
  void CueBallHit();

  // Internal, not for the scripts: aiming starts.
  void OnStartAim();

  // Whether StartGame ran to its end.
  bool started() const { return startedGame_; }
  // Game time since the last strike.
  float shotTime() const { return shotTime_; }

  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void OnDestroy() override;

 private:
  CueBall* TheCueBall() const;
  // The cue ball for id 0, else the object ball with that id; null when none.
  BallBase* FindBall(int ballId) const;
  gh::Routine CheckAllBallsStandRoutine();
  gh::Routine DelayedCueBallHit(float delay);
  const std::map<std::string, StyleResource>& CueStyleMap();
  // StartGame once, its failure logged.
  void TryStart();
  // The shot's time is up: every ball stands where it is.
  void StopAllBalls();

  static gh::ObjectRef<BilliardsGame> _inst;
  std::optional<std::map<std::string, StyleResource>> _cueStyles;
  bool startTried_ = false;
  bool startedGame_ = false;
  float shotTime_ = 0;
  bool shotStopped_ = false;
  // What StartGame found, given back when the game goes.
  bool autoSimulationBefore_ = true;
  // The objects CreateBilliardsGame instantiated; they go with the game.
  gh::ObjectRef<gh::GameObject> createdRoot_, createdBalls_;
  gh::Logger engineLog_{"Engine"};
};

}  // namespace Game::Billiards
