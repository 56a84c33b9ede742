/*
 * Applies table-wide operations to the cue ball and the object balls, skipping empty slots. Awake
 * records each ball's starting position by id, and the two reset methods send balls back there,
 * leaving alone any ball without a record. ResetMoveState, UpdateState and FixedUpdatePhysics pass
 * a shot's phases on to the single balls, while FixCueBallPos and IsPositionCloseToAnyBall serve
 * cue ball placement.
 */
#include "billiards/billiards_balls.h"

#include <algorithm>

#include "billiards/cue_ball.h"
#include "billiards/object_ball.h"
#include "platform/engine/game_object.h"
#include "platform/log/logger.h"

namespace Game::Billiards {

using gh::Vec3;

void BilliardsBalls::Awake() {
  // A duplicate id ends the recording, as a dictionary refusing the key would.
  auto record = [&](int id, const Vec3& position) {
    // emplace keeps the first position and reports a repeat as false. For ids 1, 2, 2, 3 the
    // recording stops at the second 2, so ball 3 has no entry and a reset does not move it.
    if (_ballsOriginPositions.emplace(id, position).second) return true;
    gh::Logger("BilliardsBalls")
        .Error("Two balls with the id {0}: rack positions not recorded", id);
    return false;
  };
  if (cueBall && !record(cueBall->BallId(), cueBall->transform().position())) return;
  for (ObjectBall* ball : objectBalls)
    if (ball && !record(ball->BallId(), ball->transform().position())) return;
}

ObjectBall* BilliardsBalls::GetObjectBall(int ballId) const {
  for (ObjectBall* ball : objectBalls)
    if (ball && ball->BallId() == ballId) return ball;
  return nullptr;
}

std::vector<ObjectBall*> BilliardsBalls::SelectActiveBall(int minId, int maxId) const {
  std::vector<ObjectBall*> out;
  for (ObjectBall* ball : objectBalls)
    if (ball && ball->gameObject().activeSelf() && ball->BallId() >= minId &&
        ball->BallId() <= maxId)
      out.push_back(ball);
  return out;
}

std::vector<ObjectBall*> BilliardsBalls::SelectAllActiveBalls() const {
  std::vector<ObjectBall*> out;
  for (ObjectBall* ball : objectBalls)
    if (ball && ball->gameObject().activeSelf()) out.push_back(ball);
  return out;
}

void BilliardsBalls::ResetCueBallPosition() {
  if (!cueBall) return;
  if (auto it = _ballsOriginPositions.find(cueBall->BallId()); it != _ballsOriginPositions.end())
    cueBall->ResetWithPosition(it->second);
}

void BilliardsBalls::ResetAllBallsPosition() {
  ResetCueBallPosition();
  for (ObjectBall* ball : objectBalls)
    if (ball)
      if (auto it = _ballsOriginPositions.find(ball->BallId()); it != _ballsOriginPositions.end())
        ball->ResetWithPosition(it->second);
}

// With the default of -1, a ball is skipped only if its id is -1, the value BallBase returns
// unless overridden.
void BilliardsBalls::SetAllBallKinematic(bool kinematic, int exclude) {
  if (cueBall && cueBall->BallId() != exclude) cueBall->SetBallKinematic(kinematic);
  for (ObjectBall* ball : objectBalls)
    if (ball && ball->BallId() != exclude) ball->SetBallKinematic(kinematic);
}

// The corrections run in order and the bounds come last, so they win over the distance and break
// limits.
void BilliardsBalls::FixCueBallPos(Vec3& targetPos, const Vec3& originPos, bool isBreak) const {
  targetPos.y = originPos.y;
  // An outlying target is pulled back along its own direction: with the centre at the origin and a
  // limit of 5, (6, 0, 8) lies 10 away and becomes (3, 0, 4).
  if (cueBallPlaceDistanceLimit > 0 &&
      glm::distance(targetPos, cueBaseOriginPosition) > cueBallPlaceDistanceLimit)
    targetPos = cueBaseOriginPosition +
                gh::math::Normalized(targetPos - cueBaseOriginPosition) * cueBallPlaceDistanceLimit;
  if (isBreak && targetPos.z > breakCueBallMaxZ) targetPos.z = breakCueBallMaxZ;
  const gh::Vec4& r = cueBallPlaceBounds;  // x, y, width, height
  // The default bounds have no size and would put every target at x 0, z 0, so real ones must be
  // set first.
  targetPos.x = std::max(std::min(targetPos.x, r.x + r.z), r.x);
  targetPos.z = std::max(std::min(targetPos.z, r.y + r.w), r.y);
}

// Distance is between centres and the test is strict, so balls exactly testDiameter apart do not
// count as close. The cue ball itself is not tested.
bool BilliardsBalls::IsPositionCloseToAnyBall(const Vec3& position, float testDiameter) const {
  for (ObjectBall* ball : objectBalls)
    if (ball && ball->gameObject().activeSelf() &&
        glm::distance(ball->transform().position(), position) < testDiameter)
      return true;
  return false;
}

void BilliardsBalls::FixedUpdatePhysics() {
  if (cueBall) cueBall->FixedUpdatePhysics();
  for (ObjectBall* ball : objectBalls)
    if (ball && ball->enabled()) ball->FixedUpdatePhysics();
}

// Sets the clock of each ball it reaches to zero. UpdateState then gives them the same dt, which
// keeps their replays in step.
void BilliardsBalls::ResetMoveState(bool enable) {
  if (cueBall) cueBall->ResetMoveState(enable);
  for (ObjectBall* ball : objectBalls)
    if (ball && ball->enabled()) ball->ResetMoveState(enable);
}

void BilliardsBalls::UpdateState(float dt) {
  if (cueBall) cueBall->UpdateState(dt);
  for (ObjectBall* ball : objectBalls)
    if (ball && ball->enabled()) ball->UpdateState(dt);
}

}  // namespace Game::Billiards
