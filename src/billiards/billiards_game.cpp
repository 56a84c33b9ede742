/*
 * Runs a billiards table's turns from the script's calls: it checks and stores aim, spin and
 * power, strikes after a delay, and hands control back once the balls stand. Results of an aim
 * (hit point, target direction) stay in fields that the spin, guide line and pot test use later.
 * After the strike, the fixed step advances the physics world while the frame update moves the
 * camera and, with local physics off, the key frame replay. Balls that come to rest lead to a
 * check one frame later, which reopens aiming and tells the hook. Two flags guard the order of
 * calls: isBallsStanding and isHitDelay.
 */
#include "billiards/billiards_game.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "billiards/billiards_balls.h"
#include "billiards/billiards_constants.h"
#include "billiards/cue.h"
#include "billiards/cue_ball.h"
#include "billiards/game_random.h"
#include "billiards/guide_lines_render.h"
#include "billiards/object_ball.h"
#include "billiards/packet_force.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/physics3d/collider.h"
#include "platform/physics3d/physics_world.h"
#include "platform/physics3d/rigidbody.h"
#include "platform/render/camera.h"

namespace Game::Billiards {

using gh::Vec3;
namespace math = gh::math;

// Set at the very start of StartGame, so a later start by another controller replaces it, and a
// start that throws still leaves it set.
gh::ObjectRef<BilliardsGame> BilliardsGame::_inst;

namespace {

// Guide line colours: red when the hook refuses the aimed ball as first contact, white otherwise,
// also when no ball is hit.
constexpr gh::Color kWhite{1, 1, 1, 1};
constexpr gh::Color kRed{1, 0, 0, 1};

// Positions in log lines, as the engine writes vectors.
std::string Text(const Vec3& v) {
  return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
}

// A NaN or infinite number would reach the physics engine and never come
// back out of it (the ball's position turns NaN and the shot never ends).
void RequireFinite(float value, const char* operation, const char* what) {
  // False for NaN and for both infinities. Callers run this before they change any state, so a
  // refused call leaves the game as it was.
  if (!std::isfinite(value))
    throw std::invalid_argument(fmt::format("{}: {} must be a finite number", operation, what));
}

// One bad component refuses the whole vector.
void RequireFinite(const Vec3& v, const char* operation, const char* what) {
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
    throw std::invalid_argument(
        fmt::format("{}: {} must be a vector of finite numbers", operation, what));
}

}  // namespace

// The camera just stores the reference here, so handing it a game still under construction is
// fine.
BilliardsGame::BilliardsGame() : InjectableScriptOf("BilliardsGame"), camera(*this) {}

BilliardsGame::~BilliardsGame() = default;

namespace {

// Instantiates a template at the origin and finds T in it; a template
// without one is destroyed again and refused.
template <class T>
T& InstantiateWith(gh::World& world, const std::string& templateName, const char* what) {
  // The component may sit on a child of the instantiated object, so the object itself is kept at
  // hand for the failure path below.
  gh::GameObject& object = world.Instantiate(templateName);
  object.transform().SetPositionAndRotation(Vec3(0), math::kIdentity);
  T* found = object.GetComponentInChildren<T>(true);
  if (!found) {
    world.Destroy(object);
    throw std::runtime_error("template '" + templateName + "' has no " + what);
  }
  return *found;
}

}  // namespace

// Binds the script peer first and then starts at once. The engine's own Start call later finds
// startTried_ set and does nothing.
BilliardsGame& BilliardsGame::CreateBilliardsGame(gh::World& world, const std::string& templateName,
                                                  gh::lua::TableRef peerTable) {
  BilliardsGame& game = InstantiateWith<BilliardsGame>(world, templateName, "BilliardsGame");
  // Remembers the root, not the component's own object, because the component can sit deeper in
  // the template and Destroy must take the whole instance.
  game.createdRoot_ = &game.transform().root().gameObject();
  game.SetLuaPeer(std::move(peerTable));
  game.TryStart();
  return game;
}

// Builds the game first and the balls second, then joins them before the start, since StartGame
// throws when `balls` is null.
BilliardsGame& BilliardsGame::CreateBilliardsGame(gh::World& world, const std::string& templateName,
                                                  const std::string& ballsTemplateName,
                                                  gh::lua::TableRef peerTable) {
  BilliardsGame& game = InstantiateWith<BilliardsGame>(world, templateName, "BilliardsGame");
  game.createdRoot_ = &game.transform().root().gameObject();
  BilliardsBalls* ballSet = nullptr;
  // If the ball template cannot be used, the game object already made is destroyed and the same
  // exception goes on to the caller, so no half-built game stays in the world.
  try {
    ballSet = &InstantiateWith<BilliardsBalls>(world, ballsTemplateName, "BilliardsBalls");
  } catch (...) {
    game.Destroy();
    throw;
  }
  game.createdBalls_ = &ballSet->transform().root().gameObject();
  game.balls = ballSet;
  game.SetLuaPeer(std::move(peerTable));
  game.TryStart();
  return game;
}

// Stops the routines first, so a strike still waiting for its delay does not fire on a game that
// is going away. Without a remembered root it destroys the controller's own object.
void BilliardsGame::Destroy() {
  StopAllRoutines();
  if (gh::GameObject* ballsObject = createdBalls_.Get()) world().Destroy(*ballsObject);
  gh::GameObject* root = createdRoot_.Get();
  world().Destroy(root ? *root : gameObject());
}

CueBall* BilliardsGame::TheCueBall() const {
  return balls ? balls->cueBall : nullptr;
}

BallBase* BilliardsGame::FindBall(int ballId) const {
  if (!balls) return nullptr;
  // Id 0 is the cue ball and is answered here; other ids go to the object ball lookup.
  if (ballId == 0) return balls->cueBall;
  return balls->GetObjectBall(ballId);
}

// Start-up.

void BilliardsGame::Start() {
  TryStart();
}

void BilliardsGame::TryStart() {
  // The flag is set before the attempt, so a start that failed is not repeated when the engine
  // calls Start.
  if (startTried_) return;
  startTried_ = true;
  try {
    StartGame();
  } catch (const std::exception& e) {
    // As the engine treats a failing Start: logged, the behaviour stays.
    logger().Error("{0}", e.what());
  }
}

void BilliardsGame::StartGame() {
  _inst = this;
  world().SetService<IBilliardsController>(this);
  gh::PhysicsWorld& physics = gh::PhysicsWorld::Of(world());
  // After a completed start, a second call must not read the setting again: it would find the
  // false written below and lose the value to give back in OnDestroy.
  if (IBilliardsController::Of(world()) == this && !startedGame_)
    autoSimulationBefore_ = physics.autoSimulation();
  physics.SetAutoSimulation(false);

  // A camera set in the editor wins over the one found by name. An object called "Main Camera"
  // without a camera component still ends in the throw below.
  if (!camera.gameCamera)
    if (gh::GameObject* found = world().Find("Main Camera"))
      camera.gameCamera = found->GetComponent<gh::Camera>();
  if (!camera.gameCamera) throw std::runtime_error("Cannot start with out camera!");
  if (!balls) throw std::runtime_error("Cannot start with out balls!");

  camera.cameraObjTransform = &camera.gameCamera->transform();
  cueBallTransform = balls->cueBall ? &balls->cueBall->transform() : nullptr;
  if (guideLinesRender) guideLinesRender->SetVisible(false);
  // The projection matrices are prepared before the first view switch, because switching views
  // blends between them.
  camera.CameraMatrixInit();
  camera.CameraSwitchViewType(camera.cameraViewType, true);
  // Set last: FixedUpdate and Update return while it is false, so a start that threw leaves the
  // frame steps off.
  startedGame_ = true;
}

void BilliardsGame::OnDestroy() {
  StopAllRoutines();
  // If another controller has taken the service slot since, both the slot and the physics setting
  // are left to it.
  if (IBilliardsController::Of(world()) == this) {
    world().SetService<IBilliardsController>(nullptr);
    if (startTried_) gh::PhysicsWorld::Of(world()).SetAutoSimulation(autoSimulationBefore_);
  }
  // The rest of the game goes with its controller (at the end of the frame:
  // objects may not be freed from inside a destroy hook).
  for (gh::ObjectRef<gh::GameObject>* made : {&createdBalls_, &createdRoot_})
    if (gh::GameObject* object = made->Get(); object && !object->destroyRequested())
      world().Destroy(*object);
  InjectableScriptOf::OnDestroy();
}

// Turns.

void BilliardsGame::ResetGame() {
  isHitDelay = false;
  isBallsStanding = true;
  cueBallInHand = false;
  cueBallPotted = false;
  // -2 matches neither a ball nor the -1 for "no ball", so the next successful SetAim sees a
  // change and sets the guide colour anew.
  lastAimTestBallId = -2;
  hitPower = 0;
  // Both hook answers are read here and kept until the next ResetGame; without a hook they are
  // true.
  enablePhysics = delegate() ? delegate()->EnablePhysics() : true;
  applySpinX = delegate() ? delegate()->ApplySpinX() : true;
  camera.camParentRotateTargetY = 0;
  if (balls) balls->ResetAllBallsPosition();
  if (cue) cue->Reset();
  if (guideLinesRender) guideLinesRender->SetVisible(false);
}

// Normal goes straight to aiming and returns false. Break and Free put the ball in hand and return
// whether its place is too close to another ball.
bool BilliardsGame::SetTurn(const std::string& cueStyle, CueState state, Vec3& cueBallPosition) {
  lastAimTestBallId = -2;
  cueState = state;
  SetCueStyle(cueStyle);
  CueBall* cueBall = TheCueBall();
  cueBallPosition = cueBall ? cueBall->transform().position() : Vec3(0);
  switch (state) {
    case CueState::Normal:
      OnStartAim();
      return false;
    case CueState::Break:
    case CueState::Free:
      cueBallPotted = false;
      // The ball goes back to its place before it is picked up, because PickUpCueBall takes the
      // current position as the start of the carry and as the value returned to the script.
      if (balls) balls->ResetCueBallPosition();
      return PickUpCueBall(cueBallPosition);
  }
  return false;
}

void BilliardsGame::OnStartAim() {
  isHitDelay = false;
  if (guideLinesRender) guideLinesRender->SetVisible(true);
  // Comes after isHitDelay is cleared: SetPower leaves hitPower alone while a strike is pending,
  // so the old power would otherwise survive.
  SetPower(0, 0);
  if (delegate()) delegate()->OnStartAim();
  if (cue)
    if (CueBall* cueBall = TheCueBall()) cue->AimToPosition(cueBall->transform().position());
}

// Built on first use and then kept, so later changes to `styles` are not seen. With no styles the
// map stays empty.
const std::map<std::string, StyleResource>& BilliardsGame::CueStyleMap() {
  if (!_cueStyles) {
    _cueStyles.emplace();
    if (styles)
      for (const StyleResource& style : styles->styles)
        if (!_cueStyles->emplace(style.key, style).second)
          logger().Error("Cue style key {0} is given twice; the first one is used", style.key);
  }
  return *_cueStyles;
}

void BilliardsGame::SetCueStyle(const std::string& styleKey) {
  if (styleKey == currentStyle) return;
  // Stored even if the key turns out to be unknown; the cue then keeps its look, and the same key
  // is not looked up again.
  currentStyle = styleKey;
  const auto& map = CueStyleMap();
  if (auto it = map.find(styleKey); it != map.end() && cue)
    cue->SetStyle(it->second.mesh, it->second.material);
}

// Ball in hand.

bool BilliardsGame::PickUpCueBall(Vec3& finalPosition) {
  // While this is set, Update neither moves the free view nor turns the cue.
  cueBallInHand = true;
  if (guideLinesRender) guideLinesRender->SetVisible(false);
  if (cue) cue->CancelAimOut();
  CueBall* cueBall = TheCueBall();
  if (!balls || !cueBall) return false;
  // The balls stay kinematic for the whole carry; a successful PutDownCueBall switches this off
  // again.
  balls->SetAllBallKinematic(true);
  // Also seeds cueBallMovePosition, so putting the ball down without moving it uses the place it
  // was picked up from.
  finalPosition = cueBallMovePosition = cueBall->transform().position();
  const bool invalid =
      balls->IsPositionCloseToAnyBall(finalPosition, BilliardsConstants::BallTestDiameter);
  cueBall->PickUp(invalid);
  return invalid;
}

bool BilliardsGame::MoveCueBallTo(const Vec3& worldPosition, Vec3& finalPosition) {
  RequireFinite(worldPosition, "MoveCueBallTo", "the position");
  finalPosition = worldPosition;
  CueBall* cueBall = TheCueBall();
  if (!balls || !cueBall) return false;
  balls->FixCueBallPos(finalPosition, cueBall->transform().position(), cueState == CueState::Break);
  const bool invalid =
      balls->IsPositionCloseToAnyBall(finalPosition, BilliardsConstants::BallTestDiameter);
  // Stored even when the place is invalid, since PutDownCueBall makes its own test before
  // accepting it.
  cueBallMovePosition = finalPosition;
  cueBall->MoveTo(finalPosition, invalid);
  return invalid;
}

// Returns true when the ball cannot be put down. With a neighbour 1.01 away, carrying shows a
// warning (under 1.02) but the ball may still be placed (over 1.0).
bool BilliardsGame::PutDownCueBall(Vec3& finalPosition) {
  finalPosition = cueBallMovePosition;
  CueBall* cueBall = TheCueBall();
  if (!balls || !cueBall) return true;
  balls->FixCueBallPos(finalPosition, cueBall->transform().position(), cueState == CueState::Break);
  // Placement needs only a ball's width of room; the 1.02 of MoveCueBallTo is a warning margin.
  if (balls->IsPositionCloseToAnyBall(finalPosition, BilliardsConstants::BallDiameter)) return true;
  // Reached after the checks pass, so a refused ball is still in hand and the script can move it
  // and try again.
  cueBallInHand = false;
  cueBall->ResetWithPosition(finalPosition);
  cueBall->PutDown();
  balls->SetAllBallKinematic(false);
  // Must come last: it points the cue at the ball's position, which has to be the final one by
  // then.
  OnStartAim();
  return false;
}

// Aiming.

int BilliardsGame::GetTouchedBallId(const Vec3& screenPos) {
  // Casts a ray through the screen point, 100 units long, against the touch layers. -1 means no
  // ball, as 0 is the cue ball's id.
  if (!camera.gameCamera) return -1;
  gh::RaycastHit hit;
  if (!gh::PhysicsWorld::Of(world()).Raycast(camera.gameCamera->ScreenPointToRay(screenPos), hit,
                                             100, ballsTouchLayerMask))
    return -1;
  gh::Transform* hitTransform = hit.transform();
  if (!hitTransform) return -1;
  // Touch colliders are children of their ball; a ball's own collider counts too.
  BallBase* ball = hitTransform->parent()
                       ? hitTransform->parent()->gameObject().GetComponent<BallBase>()
                       : nullptr;
  if (!ball) ball = hitTransform->gameObject().GetComponent<BallBase>();
  return ball ? ball->BallId() : -1;
}

// Looks for a ball in the id range with a clear straight path from the cue ball. On false,
// targetId holds the first candidate although it is blocked, or -1 when there is none.
bool BilliardsGame::GetEnableHitBall(int minId, int maxId, int& targetId) {
  targetId = -1;
  CueBall* cueBall = TheCueBall();
  if (!balls || !cueBall) return false;
  gh::PhysicsWorld& physics = gh::PhysicsWorld::Of(world());
  const Vec3 from = cueBall->transform().position();
  for (ObjectBall* ball : balls->SelectActiveBall(minId, maxId)) {
    const Vec3 d = ball->transform().position() - from;
    gh::RaycastHit hit;
    // The cast ends one diameter before the target's centre, so the target itself does not count
    // as an obstacle. With centres 10 apart it runs 9; the test sphere then reaches 9.49, just
    // short of the target's surface at 9.5.
    if (!physics.SphereCast(from, BilliardsConstants::BallTestRadius, d, hit, glm::length(d) - 1,
                            ballLineLayerMask)) {
      targetId = ball->BallId();
      return true;
    }
    if (targetId == -1) targetId = ball->BallId();
  }
  return false;
}

// Aims at yaw 0 when the cue ball or the target is missing, and still passes that to SetAim.
float BilliardsGame::AimToTarget(int ballId) {
  float aim = 0;
  CueBall* cueBall = TheCueBall();
  ObjectBall* target = balls ? balls->GetObjectBall(ballId) : nullptr;
  if (cueBall && target) {
    const Vec3 d = target->transform().position() - cueBall->transform().position();
    // X comes first because yaw is measured from +Z towards +X: a target straight along +Z gives
    // 0, along +X gives 90, along -X gives -90.
    aim = std::atan2(d.x, d.z) * math::kRad2Deg;
  }
  SetAim(aim, false);
  return aim;
}

void BilliardsGame::SetAim(float aim, bool showAnim) {
  RequireFinite(aim, "SetAim", "the aim");
  if (!isBallsStanding) return;
  CueBall* cueBall = TheCueBall();
  if (!cueBall) return;
  // Set before the cast, so the camera turns to the new yaw even when the cast finds nothing and
  // the guide keeps its old line.
  camera.camParentRotateTargetY = aim;
  gh::RaycastHit hit;
  if (!cueBall->SetAim(aim, aimForward, hit, aimCueBallReboundForward, aimHitBallForward)) {
    logger().Warning("AIM::: Ray Cast Test Error{0}", aim);
    return;
  }
  lineHit = hit;
  // Half a unit, a ball's radius, inward from the contact: the centre of the ball that was hit. A
  // ball at z = 5 struck from z = 0 has its contact at 4.5 and normal -1, which gives 4.5 + 0.5 =
  // 5. TestBallHitPotted casts from this point.
  aimHitPoint = hit.point - 0.5f * hit.normal;

  const Vec3 origin = cueBall->transform().position();
  if (guideLinesRender) {
    // With animation the guide is given new targets and Update turns the cue along frame by frame;
    // without it, guide and cue are set at once.
    if (showAnim) {
      guideLinesRender->UpdateGuide(origin, hit);
      guideLinesRender->UpdateLineForward(aimHitBallForward, aimCueBallReboundForward);
    } else {
      guideLinesRender->SetGuide(origin, hit);
      guideLinesRender->SetLineForward(aimHitBallForward, aimCueBallReboundForward);
      if (cue) cue->AimToRotation(guideLinesRender->UpdateRotation());
    }
  }

  int id = -1;
  gh::Collider* collider = hit.collider();
  if (collider && collider->CompareTag(BilliardsTags::Ball)) {
    // The collider may belong to a child object, so the ball is searched upwards from it.
    BallBase* ball = collider->gameObject().GetComponentInParent<BallBase>();
    id = ball ? ball->BallId() : -1;
    if (guideLinesRender) guideLinesRender->HitBall();
  } else if (collider && collider->CompareTag(BilliardsTags::Side)) {
    if (guideLinesRender) guideLinesRender->HitSide();
  } else if (guideLinesRender) {
    guideLinesRender->HitNothing();
  }

  // The hook is asked, and the colour set, when the aimed ball changes and not on each small move
  // of the aim.
  if (id == lastAimTestBallId) return;
  lastAimTestBallId = id;
  gh::Color color = kWhite;
  if (id != -1 && delegate() && !delegate()->EnableFirstTouchBall(id)) color = kRed;
  if (guideLinesRender) guideLinesRender->SetColor(color);
}

void BilliardsGame::SetSpin(float x, float y) {
  RequireFinite(x, "SetSpin", "the side spin");
  RequireFinite(y, "SetSpin", "the follow or draw");
  if (!isBallsStanding) return;
  // The cue ball comes first because it is handed aimHitBallForward, the direction the guide line
  // shows afterwards.
  if (CueBall* cueBall = TheCueBall()) cueBall->SetSpin(x, y, aimHitBallForward);
  if (cue) cue->SetSpin(x, y);
  if (guideLinesRender) guideLinesRender->UpdateTargetForward(aimHitBallForward);
}

void BilliardsGame::SetPower(float power, float animDuration) {
  RequireFinite(power, "SetPower", "the power");
  RequireFinite(animDuration, "SetPower", "the duration");
  if (!isBallsStanding) return;
  // Out-of-range power is brought to the nearest limit, not refused: 1.4 becomes 1 and -0.2
  // becomes 0.
  power = std::clamp(power, MinPower, MaxPower);
  // Once a strike is pending its power is fixed. After HitBall(0.7), a SetPower(0.2) during the
  // delay moves the cue, but the ball is still struck with 0.7.
  if (!isHitDelay) hitPower = power;
  if (cue) cue->SetPower(power, animDuration);
}

// The strike.

void BilliardsGame::HitBall(float power, float animDuration) {
  RequireFinite(power, "HitBall", "the power");
  RequireFinite(animDuration, "HitBall", "the duration");
  // A second strike while one is pending would restart a shot under way.
  if (!isBallsStanding || isHitDelay) return;
  if (guideLinesRender) guideLinesRender->SetVisible(false);
  // Leaves the last 0.1 s for the cue's hit: a duration of 0.3 gives 0.2 for the pull-back and 0.1
  // for the hit. It has to precede isHitDelay below, or SetPower would not store the strike's
  // power.
  SetPower(power, animDuration - 0.1f);
  isHitDelay = true;
  if (cue) cue->CueHit(0.1f);
  // While the balls move, Update hands this point to the normal camera rig in place of the cue
  // ball's live position.
  if (CueBall* cueBall = TheCueBall()) cueBallPosOnHit = cueBall->transform().position();
  StartRoutine(DelayedCueBallHit(animDuration));
}

// isBallsStanding stays true during the wait; isHitDelay is what keeps a second strike out.
gh::Routine BilliardsGame::DelayedCueBallHit(float delay) {
  co_await gh::Seconds{delay};
  CueBallHit();
}

void BilliardsGame::CueBallHit() {
  isHitDelay = false;
  // From here FixedUpdate steps the physics, and aim, spin, power and strike calls are ignored
  // until the balls stand.
  isBallsStanding = false;
  shotTime_ = 0;
  shotStopped_ = false;
  // The balls' move state is reset before the cue ball is struck, and the hook hears of the strike
  // after both.
  if (balls) balls->ResetMoveState(enablePhysics);
  if (CueBall* cueBall = TheCueBall()) cueBall->CueHit(hitPower, cueState);
  if (delegate()) delegate()->OnCueHit();
}

bool BilliardsGame::TestBallHitPotted() {
  gh::RaycastHit hit;
  // Follows the target ball's path from the last SetAim, so an aim must have been made first. The
  // first thing met decides: a ball or a cushion in the way gives false, while a rail end at a
  // pocket counts like the hole.
  if (!gh::PhysicsWorld::Of(world()).SphereCast(aimHitPoint, BilliardsConstants::BallTestRadius,
                                                aimHitBallForward, hit, 100, ballLineLayerMask))
    return false;
  gh::Collider* collider = hit.collider();
  return collider && (collider->CompareTag(BilliardsTags::Hole) ||
                      collider->CompareTag(BilliardsTags::SideEnd));
}

// Server replay and position sync.

void BilliardsGame::AddBallState(int ballId, float time, float posX, float posY, float velX,
                                 float velY, float angular, float rotation, float linearDamping,
                                 float angularDamping, float accX, float accY, float accDamping,
                                 int pocketId, int hitBallId, int hitRailId) {
  // Frames for unknown balls are dropped silently. The ball and rail ids are reduced to yes or no,
  // and just values above 0 count as a hit. The frames are played by Update when local physics is
  // off.
  BallBase* ball = FindBall(ballId);
  if (!ball) return;
  ball->AddMoveState(time, posX, posY, velX, velY, angular, rotation, linearDamping, angularDamping,
                     accX, accY, accDamping, pocketId, hitBallId > 0, hitRailId > 0);
}

std::vector<std::pair<int, Vec3>> BilliardsGame::GetAllActiveBallPositions() const {
  std::vector<std::pair<int, Vec3>> out;
  if (!balls) return out;
  // Object balls come first and the cue ball last, if its object is active.
  for (ObjectBall* ball : balls->SelectAllActiveBalls())
    out.emplace_back(ball->BallId(), ball->transform().position());
  if (CueBall* cueBall = balls->cueBall; cueBall && cueBall->gameObject().activeSelf())
    out.emplace_back(cueBall->BallId(), cueBall->transform().position());
  return out;
}

void BilliardsGame::SyncAllBallPositions(const std::map<int, Vec3>& positionMap, float precise) {
  // Checks the whole map before the first ball is moved, so one bad entry leaves all positions
  // untouched.
  for (const auto& [id, target] : positionMap)
    RequireFinite(target, "SyncAllBallPositions",
                  fmt::format("the position of ball {}", id).c_str());
  if (!isBallsStanding || !balls) return;
  balls->SetAllBallKinematic(true);
  for (const auto& [id, target] : positionMap) {
    BallBase* ball = FindBall(id);
    // A potted ball stays in its pocket (resetting it would bring it back).
    if (!ball || ball->BallIsPotted()) continue;
    const Vec3 current = ball->transform().position();
    // X and Z are compared separately and height is ignored. With the default 0.001, an error of
    // 0.0005 is left alone and one of 0.002 is corrected; the ball keeps its own y.
    if (std::fabs(current.x - target.x) > precise || std::fabs(current.z - target.z) > precise) {
      engineLog_.Warning("Sync ball {0} position: from {1} to {2}", id, Text(current),
                         Text(target));
      ball->ResetWithPosition({target.x, current.y, target.z});
    }
  }
  balls->SetAllBallKinematic(false);
}

void BilliardsGame::SetBallsPotted(const std::vector<int>& ballIds) {
  if (!balls) return;
  // Pots the balls directly without calling the OnBallPot hook, so the script is not told of pots
  // it has just reported itself.
  for (int id : ballIds)
    if (ObjectBall* ball = balls->GetObjectBall(id)) ball->OnPot();
}

void BilliardsGame::SetRandomSeed(int seed) {
  GameRandom::SetRandomSeed(seed);
}

// Callbacks from the table.

void BilliardsGame::OnBallStand(BallBase&) {
  CheckAllBallsStand();
}

void BilliardsGame::CheckAllBallsStand() {
  StartRoutine(CheckAllBallsStandRoutine());
}

// Several balls may come to rest in one frame and start this routine once each. The first to find
// all balls standing sets isBallsStanding; the others then leave at the first check, so the hook
// is called once per shot.
gh::Routine BilliardsGame::CheckAllBallsStandRoutine() {
  co_await gh::NextFrame{};
  if (isBallsStanding || !balls) co_return;
  CueBall* cueBall = balls->cueBall;
  if (cueBall && !cueBall->BallIsStanding()) co_return;
  for (ObjectBall* ball : balls->SelectAllActiveBalls())
    if (!ball->BallIsStanding()) co_return;
  // Set before the hook runs, so the script can aim or start the next turn from inside it.
  isBallsStanding = true;
  if (delegate()) delegate()->OnAllBallsStand();
}

void BilliardsGame::OnFakePotted(BallBase& ball, int packetId) {
  gh::Transform* packet = packetsManager ? packetsManager->FindPacket(packetId) : nullptr;
  if (!packet) {
    logger().Warning("Cannot find packet with id {0}", packetId);
    return;
  }
  gh::Rigidbody* body = ball.thisRigidbody;
  if (!body) return;
  const Vec3 r = packet->position() - ball.transform().position();
  const Vec3 d = math::Normalized(r);
  // Closer than 0.1 to the pocket (0.01 is the squared distance) the direction of travel no longer
  // matters and the ball gets the full pull.
  if (glm::dot(r, r) < 0.01f) {
    body->AddForce(d * 100.0f, gh::ForceMode::Force);
    return;
  }
  // Cosine of the angle between the ball's travel and the way to the pocket. Above 0.95, within
  // about 18 degrees, the ball is left alone. Otherwise the push grows with the error: 50 at c =
  // 0.5, 100 when moving sideways, 200 when moving straight away.
  const float c = glm::dot(d, math::Normalized(body->velocity()));
  if (c > 0.95f) return;
  body->AddForce(d * (1 - c) * 100.0f, gh::ForceMode::Force);
}

void BilliardsGame::OnBallPot(BallBase& ball) {
  // Noted before the hook is told. It keeps the normal camera rig from following the cue ball
  // until ResetGame or a ball-in-hand turn clears it.
  if (&ball == TheCueBall()) cueBallPotted = true;
  // With a hook, potting the ball is left to the script; without one the ball is potted here.
  if (delegate())
    delegate()->OnBallPot(ball);
  else
    ball.OnPot();
}

void BilliardsGame::OnShotFirstTouchBall(BallBase& ball) {
  if (delegate()) delegate()->OnShotFirstTouchBall(ball);
}

void BilliardsGame::OnRailHitBall(BallBase& ball) {
  if (delegate()) delegate()->OnRailHitBall(ball);
}

void BilliardsGame::OnBreakOffHitBalls(const Vec3& velocity) {
  // The cue ball's rebound is delayed first, then all active break balls get the same velocity;
  // null and inactive entries are skipped.
  if (CueBall* cueBall = TheCueBall()) cueBall->DelayRebound();
  if (!balls) return;
  for (gh::Rigidbody* body : balls->breakForceBalls)
    if (body && body->gameObject().activeSelf()) body->SetVelocity(velocity);
}

// The frame.

void BilliardsGame::FixedUpdate() {
  // No physics steps are made while the balls stand.
  if (!startedGame_ || isBallsStanding || !balls) return;
  const float dt = world().time().fixedDeltaTime;
  // The world moves first, so the balls' own step works on the positions and contacts of this
  // step.
  gh::PhysicsWorld::Of(world()).Step(dt);
  balls->FixedUpdatePhysics();
  shotTime_ += dt;
  // shotStopped_ lets the forced stop happen once per shot; the next strike clears it. With steps
  // of 0.02 s the default 30 s is reached after about 1500 steps.
  if (shotTime_ >= maxShotSeconds && !shotStopped_) StopAllBalls();
}

// Relies on FixedUpdate having checked that `balls` is set. The shot does not end here but in the
// stand check of the next frame, as with balls that stop by themselves.
void BilliardsGame::StopAllBalls() {
  shotStopped_ = true;
  logger().Warning("Balls still moving {0} s after the strike are stopped where they are",
                   maxShotSeconds);
  if (CueBall* cueBall = balls->cueBall) cueBall->StopMoving();
  for (ObjectBall* ball : balls->SelectAllActiveBalls()) ball->StopMoving();
  // Standing balls report nothing new: look again in any case.
  CheckAllBallsStand();
}

void BilliardsGame::Update() {
  if (!startedGame_) return;
  const float dt = world().time().deltaTime;
  camera.UpdateRigRotation(dt);
  // While the cue ball is carried, the free view holds its place and the cue is not turned.
  if (!cueBallInHand) {
    camera.UpdateFreeViewPosition();
    if (isBallsStanding && cue && guideLinesRender)
      cue->AimToRotation(guideLinesRender->UpdateRotation());
  }
  CueBall* cueBall = TheCueBall();
  const Vec3 cueBallPosition = cueBall ? cueBall->transform().position() : Vec3(0);
  // The normal rig follows the live cue ball between shots; during a shot or after the cue ball is
  // potted it goes to where the ball was struck.
  camera.UpdateViewMoves(dt, isBallsStanding && !cueBallPotted, cueBallPosition, cueBallPosOnHit);
  // Key frames are played here, per rendered frame, and just when the hook has switched local
  // physics off.
  if (!isBallsStanding && !enablePhysics && balls) balls->UpdateState(dt);
}

}  // namespace Game::Billiards
