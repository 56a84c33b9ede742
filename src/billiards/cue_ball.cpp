/*
 * Predicts a shot's first contact with a sphere cast, then makes the struck ball follow that
 * prediction. UpdateAim stores the contact position, the rebound and the target's direction in
 * members; CueHit copies part of them and launches the ball, so an aim has to come first. From
 * then on FixedUpdatePhysics applies a predicted ball contact and OnCollisionEnter a predicted
 * rail contact, and shared flags keep one from repeating the other's work. The remaining methods
 * place the ball by hand, hold it or stop it.
 */
#include "billiards/cue_ball.h"

#include <cmath>

#include "billiards/billiards_controller.h"
#include "billiards/game_random.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/physics3d/collider.h"
#include "platform/physics3d/physics_world.h"
#include "platform/physics3d/rigidbody.h"
#include "platform/render/mesh_renderer.h"

namespace Game::Billiards {

using gh::Vec3;
namespace math = gh::math;

namespace {

constexpr float kCastDistance = 100;

// Thresholds are squared speeds, so the tiers change at 4 and 2: speed 3 squares to 9 and gives
// 0.99. Slower balls lose a larger share per step, and a ball at rest loses nothing.
float SpeedDampingFactor(float squaredSpeed) {
  if (squaredSpeed > 16) return 0.993f;
  if (squaredSpeed > 4) return 0.99f;
  if (squaredSpeed > 0) return 0.96f;
  return 1;
}

gh::Routine ReboundLater(CueBall& ball) {
  co_await gh::Seconds{0.001};
  ball.SetKinematicAndRebound();
}

}  // namespace

void CueBall::SetBallInHand(bool inHand) {
  _ballInHand = inHand;
  if (ballInHandIndicator) ballInHandIndicator->SetActive(inHand);
}

void CueBall::PickUp(bool posInvalid) {
  if (ballInHandIndicator) ballInHandIndicator->SetActive(true);
  // Only the inner mesh rises; the ball's own transform stays put. The old tween is killed first,
  // or a PutDown still running would pull the mesh down again.
  if (innerMeshTransform) {
    Vec3 p = innerMeshTransform->localPosition();
    world().tweens().Kill(innerMeshTransform);
    world().tweens().LocalMove(*innerMeshTransform, {p.x, 1, p.z}, 0.4f);
  }
  SetBallInHandPosInvalid(posInvalid);
}

void CueBall::MoveTo(const Vec3& position, bool posInvalid) {
  world().tweens().Kill(thisTransform);
  world().tweens().Move(*thisTransform, position, 0.2f);
  SetBallInHandPosInvalid(posInvalid);
}

void CueBall::PutDown() {
  if (ballInHandIndicator) ballInHandIndicator->SetActive(false);
  if (innerMeshTransform) {
    Vec3 p = innerMeshTransform->localPosition();
    world().tweens().Kill(innerMeshTransform);
    world().tweens().LocalMove(*innerMeshTransform, {p.x, 0, p.z}, 0.4f);
  }
  if (thisRigidbody && thisRigidbody->velocity() != Vec3(0)) thisRigidbody->SetVelocity(Vec3(0));
}

void CueBall::SetBallInHandPosInvalid(bool invalid) {
  if (!ballInHandIndicatorRender) return;
  ballInHandIndicatorRender->material()->SetColor(invalid ? gh::Color{1, 0, 0, 1}
                                                          : gh::Color{0, 1, 0, 1});
}

bool CueBall::SetAim(float rotateY, Vec3& aimForwardOut, gh::RaycastHit& hit,
                     Vec3& cueReboundForward, Vec3& hitBallForward) {
  aimForward = math::Normalized(math::Euler(0, rotateY, 0) * math::kForward);
  aimForwardOut = aimForward;
  return UpdateAim(hit, cueReboundForward, hitBallForward);
}

bool CueBall::UpdateAim(gh::RaycastHit& hit, Vec3& cueReboundForward, Vec3& hitBallForward) {
  Vec3 position = thisTransform->position();
  gh::PhysicsWorld& physics = gh::PhysicsWorld::Of(world());
  if (!physics.SphereCast(position, BallTestRadius, aimForward, hit, kCastDistance,
                          ballLineLayerMask)) {
    hitBallForward = cueReboundForward = math::kForward;
    return false;
  }
  const Vec3 p = hit.point;
  const Vec3 n = hit.normal;
  // The normal points from the surface toward the cue ball, so one radius along it lies the cue
  // ball's centre at contact.
  guideColRingPosVec = p + BallRadius * n;
  gh::Collider* collider = hit.collider();
  if (collider && collider->CompareTag(BilliardsTags::Ball)) {
    float a = math::Angle(aimForward, -n);
    Vec3 e = math::EulerAngles(math::LookRotation(-n));
    // Which side of the target's path the cue ball comes from.
    float c = glm::cross(-n, position - (p - BallRadius * n)).y;
    // Beyond 5 degrees off centre the cue ball leaves at right angles to the target's path. Below
    // that the turn shrinks in proportion: 2 degrees gives 36, and a dead-centre hit gives 0,
    // straight on. The sign of c turns it away from the side it came from.
    float turn = a > 5 ? 90 : 90 * a / 5;
    if (c > 0)
      e.y -= turn;
    else if (c < 0)
      e.y += turn;
    cueBallReboundVector = cueReboundForward = math::Normalized(math::Euler(e) * math::kForward);
  } else {
    cueBallReboundVector = cueReboundForward = math::Normalized(math::Reflect(aimForward, n));
  }
  aimReboundForward = -n;
  IBilliardsController* controller = Controller();
  bool spinX = controller && controller->ApplySpinX();
  // Side spin turns the target's path by 6 degrees per unit, so x = 0.5 gives 3.
  lastTargetVector =
      spinX ? math::Normalized(math::AngleAxis(6 * spinPos.x, math::kUp) * aimReboundForward)
            : aimReboundForward;
  hitBallForward = lastTargetVector;
  return true;
}

// Works from the stored undeflected direction, so repeated calls do not add up and no new cast is
// needed.
void CueBall::SetSpin(float x, float y, Vec3& hitBallForward) {
  spinPos = {x, y};
  IBilliardsController* controller = Controller();
  if (controller && controller->ApplySpinX())
    lastTargetVector = math::Normalized(math::AngleAxis(6 * x, math::kUp) * aimReboundForward);
  hitBallForward = lastTargetVector;
}

void CueBall::CueHit(float power, CueState state) {
  cueState = state;
  _delayRebouding = false;
  cueBallPosOnHit = thisTransform->position();
  // These copies keep the contact point and the spin fixed for this shot even if the aim is
  // predicted again.
  aimColRingPosVec = guideColRingPosVec;
  spinValues = spinPos;
  Vec3 v = aimForward * power * 100.0f;
  thisRigidbody->SetVelocity(v);
  gh::PhysicsWorld& physics = gh::PhysicsWorld::Of(world());
  if (physics.SphereCast(cueBallPosOnHit, BallTestRadius, aimForward, lineHit, kCastDistance,
                         ballsLayerMask) &&
      lineHit.collider()) {
    checkFixedUpdateBallTouch = true;
    velocityOnHit = glm::length(v);
    firstTargetBallToHit = &lineHit.collider()->gameObject();
    angleOnHit = math::Angle(aimForward, -lineHit.normal);
    cueBallToAimColRingDistanceOnHit = glm::distance(cueBallPosOnHit, aimColRingPosVec);
    cueBallHitVector = aimForward;
  } else {
    checkFixedUpdateBallTouch = false;
  }
  SetBallIsStanding(false);
  firstBallTouched = collidedWithSide = spinApply = false;
}

// Visual spin counts as motion: starting at 10 and losing 0.1 a step, it can delay the stop by
// about 100 steps.
bool CueBall::CheckStop() {
  return BallBase::CheckStop() && !_delayRebouding && spinRotationY == 0;
}

void CueBall::StopMoving() {
  StopAllRoutines();  // a pending break rebound
  // The cancelled routine would have released the ball, so that is done here; left kinematic,
  // FixedUpdatePhysics would keep returning early.
  if (_delayRebouding) {
    _delayRebouding = false;
    SetBallKinematic(false);
  }
  checkFixedUpdateBallTouch = false;
  spinApply = false;
  spinRotationY = 0;
  BallBase::StopMoving();
}

void CueBall::OnPot() {
  BallBase::OnPot();
  spinRotationY = 0;
}

void CueBall::FixedUpdatePhysics() {
  if (_ballInHand || !thisRigidbody || thisRigidbody->isKinematic()) return;
  Vec3 velocity = thisRigidbody->velocity();
  velocityOnHit *= SpeedDampingFactor(glm::dot(velocity, velocity));

  if (spinRotationY != 0) {
    if (innerMeshTransform) innerMeshTransform->Rotate(math::kUp, spinRotationY, gh::Space::World);
    spinRotationY = math::MoveTowards(spinRotationY, 0, 0.1f);
    // CheckStop compares with exactly zero, so a small remainder is cleared.
    if (std::abs(spinRotationY) < 0.01f) spinRotationY = 0;
  }

  // The predicted first ball contact, applied as predicted.
  if (isLocalLogic && checkFixedUpdateBallTouch && !firstBallTouched && !_ballIsStanding &&
      glm::distance(cueBallPosOnHit, thisTransform->position()) >
          cueBallToAimColRingDistanceOnHit - 0.3f) {
    // Reached within 0.3 of the predicted centre: with a distance of 10, once the ball is more
    // than 9.7 from where it was struck. Clearing the flag makes this happen once per shot.
    checkFixedUpdateBallTouch = false;
    firstBallTouched = true;
    // Falls linearly with the cut angle: speed 60 at 30 degrees sends the target off at 40.
    float targetSpeed = velocityOnHit * std::abs(1 - angleOnHit / 90);
    gh::GameObject* target = firstTargetBallToHit.Get();
    Vec3 targetVelocity = lastTargetVector * targetSpeed;
    if (target)
      if (auto* body = target->GetComponent<gh::Rigidbody>()) body->SetVelocity(targetVelocity);
    if (glm::length(targetVelocity) > 15)
      spinRotationY = 10.0f * static_cast<float>(GameRandom::GetRandomOneOrMinusOne());
    IBilliardsController* controller = Controller();
    if (cueState == CueState::Break && controller)
      controller->OnBreakOffHitBalls(lastTargetVector * velocityOnHit * 0.5f);
    PlayHitBallSound();
    // At 45 degrees the cue ball keeps half the speed; up to 8 degrees it keeps a fixed 0.11, so a
    // nearly straight hit does not stop it dead.
    float share = angleOnHit > 8 ? angleOnHit / 90 : 0.11f;
    thisRigidbody->SetVelocity(cueBallReboundVector * velocityOnHit * share);
    // No rail was touched, but setting this stops a later rail contact from moving the ball to the
    // predicted point.
    collidedWithSide = true;
    spinApply = true;
    if (controller && target)
      if (auto* ball = target->GetComponent<BallBase>()) controller->OnShotFirstTouchBall(*ball);
  }

  if (spinApply) {
    // The push follows the strike's aim and fades by 6% a step, so a spin of 0.5 adds about 8.3 in
    // total if no rail ends it.
    thisRigidbody->SetVelocity(thisRigidbody->velocity() + cueBallHitVector * spinValues.y);
    spinValues.y *= 0.94f;
  }
  BallBase::FixedUpdatePhysics();
}

void CueBall::OnCollisionEnter(const gh::Collision& collision) {
  if (!thisRigidbody || !collision.collider) return;
  const Vec3 u = thisRigidbody->velocity();
  const gh::Collider& other = *collision.collider;
  IBilliardsController* controller = Controller();

  bool rail = other.CompareTag(BilliardsTags::Side) || other.CompareTag(BilliardsTags::SideEnd);
  if (rail && thisTransform->position().y > -0.05f) {
    if (isLocalLogic && !collidedWithSide) {
      // The shot's first contact is a rail: leave along the predicted rebound.
      thisTransform->SetPosition(aimColRingPosVec);
      thisRigidbody->SetVelocity(cueBallReboundVector * glm::length(thisRigidbody->velocity()));
      collidedWithSide = true;
    }
    spinApply = false;
    spinRotationY = 0;
    if (collision.contactCount() > 0 && math::Angle(u, collision.GetContact(0).normal) < 80)
      PlayHitRailSound();
    if (controller) controller->OnRailHitBall(*this);
    return;
  }

  if (other.CompareTag(BilliardsTags::Ball)) {
    Vec3 otherVelocity = collision.rigidbody ? collision.rigidbody->velocity() : Vec3(0);
    if (glm::dot(u, u) > 255 || glm::dot(otherVelocity, otherVelocity) > 225)
      spinRotationY = 10.0f * static_cast<float>(GameRandom::GetRandomOneOrMinusOne());
    else if (spinRotationY > 0)
      spinRotationY = 0;
    if (isLocalLogic) {
      if (!firstBallTouched) {
        // A pending prediction is reported by FixedUpdatePhysics, so reporting it here as well
        // would announce the first touch twice. What passes is a ball met after a rail.
        if (_ballInHand || checkFixedUpdateBallTouch || !collidedWithSide || _ballIsStanding)
          return;
        if (controller)
          if (auto* ball = other.gameObject().GetComponent<BallBase>())
            controller->OnShotFirstTouchBall(*ball);
        firstBallTouched = true;
      }
    } else if (!firstBallTouched) {
      return;
    }
    if (glm::dot(u, u) > 0.0025f && !_ballInHand) PlayHitBallSound();
  }
}

void CueBall::DelayRebound() {
  _delayRebouding = true;
  SetBallKinematic(true);
  StartRoutine(ReboundLater(*this));
}

void CueBall::SetKinematicAndRebound() {
  _delayRebouding = false;
  // The body has to be dynamic again before it can move by velocity. velocityOnHit has not decayed
  // during the hold, because FixedUpdatePhysics skips a kinematic ball; from 50 the ball leaves at
  // 10.
  SetBallKinematic(false);
  thisRigidbody->SetVelocity(cueBallReboundVector * velocityOnHit / 5.0f);
}

}  // namespace Game::Billiards
