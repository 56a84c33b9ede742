/*
 * Moves one billiard ball in either of two ways, chosen by isLocalMoving, and reports its state
 * through the standing flag and the controller. ResetMoveState picks the way before a shot. In
 * replay, UpdateState advances a clock, NextState shifts queued key frames through
 * currentMoveState, CalculateMoveState integrates towards that frame and SyncMoveState writes the
 * result to the transform. In local play FixedUpdatePhysics damps the body's own velocity instead.
 * FakePotted passes a ball from replay to local play in mid-shot. Awake must run first, because it
 * caches the transform that other methods use unchecked.
 */
#include "billiards/ball_base.h"

#include <cmath>
#include <random>

#include "audio/sound_manager.h"
#include "billiards/billiards_controller.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/physics3d/rigidbody.h"
#include "platform/render/mesh_renderer.h"

namespace Game::Billiards {

using gh::Vec3;

namespace {

constexpr float kStep = BilliardsConstants::ServerWorldStep;

// The thresholds are squares, standing for speeds 4 and 2, so no square root is needed. The factor
// applies once per call whatever the step length: a ball at speed 5 (squared 25) leaves one
// FixedUpdatePhysics at 4.965.
float SpeedDampingFactor(float squaredSpeed) {
  if (squaredSpeed > 16) return 0.993f;
  if (squaredSpeed > 4) return 0.99f;
  return 0.96f;
}

}  // namespace

IBilliardsController* BallBase::Controller() const {
  return IBilliardsController::Of(world());
}

// Rail sounds are played and released under this same tag; if the two differed, OnDestroy would
// leave the ball's channel behind.
int BallBase::SoundTag() const {
  return static_cast<int>(gameObject().InstanceId());
}

void BallBase::Awake() {
  thisTransform = &transform();
  thisRigidbody = gameObject().GetComponent<gh::Rigidbody>();
  innerMeshTransform = meshRender ? &meshRender->transform() : nullptr;
  // Set directly rather than through SetBallIsStanding, so waking up sends the controller no
  // OnBallStand.
  _ballIsStanding = true;
  _tableHeight = thisTransform->position().y;
  if (innerMeshTransform) {
    // Each ball shows its own face; the object's identity seeds it so runs repeat.
    std::mt19937 random(static_cast<std::mt19937::result_type>(gameObject().InstanceId()));
    std::uniform_real_distribution<float> angle(0, 360);
    float x = angle(random), y = angle(random), z = angle(random);
    innerMeshTransform->SetEulerAngles({x, y, z});
  }
}

void BallBase::OnEnable() {
  ApplyBallMaterial();
}

// The flag is written before the callback runs, so a callback that reads BallIsStanding sees the
// new value.
void BallBase::SetBallIsStanding(bool standing) {
  if (_ballIsStanding == standing) return;
  _ballIsStanding = standing;
  if (standing)
    OnThisStand();
  else
    OnThisStartMove();
}

void BallBase::ResetWithPosition(const Vec3& position) {
  thisTransform->SetPosition(position);
  thisTransform->SetRotation(gh::math::kIdentity);
  // This height replaces the one recorded in Awake, so a later ReturnToTablePlane brings the ball
  // back to the new y.
  _tableHeight = position.y;
  if (thisRigidbody) {
    thisRigidbody->SetConstraints(thisRigidbody->constraints() |
                                  gh::RigidbodyConstraints::FreezePositionY);
    thisRigidbody->SetVelocity(Vec3(0));
    thisRigidbody->SetAngularVelocity(Vec3(0));
    thisRigidbody->Sleep();
  }
  _ballIsPotted = false;
  gameObject().SetActive(true);
}

// A ball without a body counts as on the plane, which lets KeepBelowTablePlane use the body after
// this test without a null check.
bool BallBase::OnTablePlane() const {
  return !thisRigidbody ||
         (thisRigidbody->constraints() & gh::RigidbodyConstraints::FreezePositionY) !=
             gh::RigidbodyConstraints::None;
}

void BallBase::ReleaseFromTablePlane() {
  if (!thisRigidbody) return;
  // Recorded only while Y is still frozen. A second release during the drop would otherwise store
  // the lowered height as the table plane.
  if (OnTablePlane()) _tableHeight = thisTransform->position().y;
  thisRigidbody->SetConstraints(thisRigidbody->constraints() &
                                ~gh::RigidbodyConstraints::FreezePositionY);
}

void BallBase::ReturnToTablePlane() {
  if (!thisRigidbody) return;
  Vec3 p = thisTransform->position();
  if (p.y != _tableHeight) thisTransform->SetPosition({p.x, _tableHeight, p.z});
  Vec3 v = thisRigidbody->velocity();
  if (v.y != 0) thisRigidbody->SetVelocity({v.x, 0, v.z});
  thisRigidbody->SetConstraints(thisRigidbody->constraints() |
                                gh::RigidbodyConstraints::FreezePositionY);
}

void BallBase::KeepBelowTablePlane() {
  if (OnTablePlane()) return;
  Vec3 p = thisTransform->position();
  if (p.y <= _tableHeight) return;
  thisTransform->SetPosition({p.x, _tableHeight, p.z});
  Vec3 v = thisRigidbody->velocity();
  if (v.y > 0) thisRigidbody->SetVelocity({v.x, 0, v.z});
}

void BallBase::SetBallKinematic(bool kinematic) {
  if (!thisRigidbody || thisRigidbody->isKinematic() == kinematic) return;
  // The two branches run in opposite order so that a switch never leaves the body kinematic and
  // ContinuousDynamic at once: the mode changes before the body becomes kinematic, and after it
  // stops being so.
  if (kinematic) {
    thisRigidbody->SetCollisionDetectionMode(gh::CollisionDetectionMode::ContinuousSpeculative);
    thisRigidbody->SetIsKinematic(true);
  } else {
    thisRigidbody->SetIsKinematic(false);
    thisRigidbody->SetCollisionDetectionMode(gh::CollisionDetectionMode::ContinuousDynamic);
  }
}

void BallBase::PrePot() {
  stateFakePottedPacketId = -1;
}

void BallBase::OnPot() {
  _ballIsPotted = true;
  gameObject().SetActive(false);
  if (thisRigidbody) {
    thisRigidbody->SetVelocity(Vec3(0));
    thisRigidbody->SetConstraints(thisRigidbody->constraints() |
                                  gh::RigidbodyConstraints::FreezePositionY);
  }
  // Comes after the potted flag is set and the object is inactive, so if this triggers OnBallStand
  // the controller already finds the ball potted.
  SetBallIsStanding(true);
  stateFakePottedPacketId = -1;
}

void BallBase::SetBallMaterial(gh::MaterialPtr material) {
  ballMaterial = std::move(material);
  ApplyBallMaterial();
}

// Does nothing until both renderer and material exist. OnEnable calls it again, so a material set
// before the renderer was assigned is still picked up.
void BallBase::ApplyBallMaterial() {
  if (meshRender && ballMaterial) meshRender->SetSharedMaterial(ballMaterial);
}

bool BallBase::CheckStop() {
  if (!thisRigidbody) return true;
  Vec3 v = thisRigidbody->velocity();
  return glm::dot(v, v) < 0.01f;
}

void BallBase::OnThisStand() {
  if (IBilliardsController* controller = Controller()) controller->OnBallStand(*this);
}

void BallBase::FixedUpdatePhysics() {
  if (!thisRigidbody || thisRigidbody->isKinematic()) return;
  // Must precede the velocity read below, since it may clear the vertical speed that would
  // otherwise be written back.
  KeepBelowTablePlane();
  Vec3 v = thisRigidbody->velocity();
  float s = glm::dot(v, v);
  if (s > 0) {
    v *= SpeedDampingFactor(s);
    // Ends the endless tail of the 0.96 damping. A ball at speed 0.104 drops to 0.0998, whose
    // square is just under 0.01, and stops dead.
    if (s <= 4 && glm::dot(v, v) < 0.01f) v = Vec3(0);
    thisRigidbody->SetVelocity(v);
  }
  // Uses the damped velocity, vertical part included, so a ball falling into a pocket counts as
  // moving. A square of exactly 0.01 meets neither branch and leaves the flag as it was.
  if (glm::dot(v, v) > 0.01f) {
    SetBallIsStanding(false);
    // The axis lies across the direction of travel, in world space: v = (0, 0, 10) turns the mesh
    // 20 degrees about X in this call.
    if (innerMeshTransform)
      innerMeshTransform->Rotate(Vec3(2 * v.z, 0, -2 * v.x), gh::Space::World);
  } else if (!_ballIsStanding && CheckStop()) {
    SetBallIsStanding(true);
  }
  thisRigidbody->AddForce(Vec3(0, -60, 0), gh::ForceMode::Force);
  // Repeated on each physics step after FakePotted, so the controller can keep steering until
  // OnPot or StopMoving sets the id back to -1.
  if (stateFakePottedPacketId > 0)
    if (IBilliardsController* controller = Controller())
      controller->OnFakePotted(*this, stateFakePottedPacketId);
}

void BallBase::PlayHitBallSound() {
  if (_ballIsStanding || !thisRigidbody) return;
  PlayHitBallSound(thisRigidbody->velocity());
}

void BallBase::PlayHitRailSound() {
  if (_ballIsStanding || !thisRigidbody) return;
  PlayHitRailSound(thisRigidbody->velocity(), thisTransform->position());
}

void BallBase::PlayHitBallSound(const Vec3& velocity) {
  // Speed 15 gives volume 0.5, and speeds from 30 up give 1. Below 1.2 the floor of 0.04 keeps a
  // light touch audible.
  float volume = gh::math::Clamp(glm::length(velocity) / 30.0f, 0.04f, 1.0f);
  if (!std::isfinite(volume)) return;  // a body the engine lost: no sound rather than a throw
  SoundManager::GetInstance(world()).RandomPlaySound(hitBallSounds, volume, 0);
}

void BallBase::PlayHitRailSound(const Vec3& velocity, const Vec3& position) {
  float volume = gh::math::Clamp(glm::length(velocity) / 45.0f, 0.06f, 1.0f);
  if (!std::isfinite(volume)) return;
  SoundManager::GetInstance(world()).PlaySoundMutex(hitRailSound, position, SoundTag(), volume);
}

// The manager is looked up without assuming it still exists, and its world is compared so that
// another world's manager is not asked to release this tag.
void BallBase::OnDestroy() {
  // The rail channel is this ball's own; a table made and ended per game
  // would otherwise leave one behind per ball.
  if (SoundManager* sound = SoundManager::Instance(); sound && &sound->world() == &world())
    sound->ReleaseAudioSource(SoundTag());
}

// Frames are appended without sorting and consumed from the front, so callers must add them in
// order of increasing time.
void BallBase::AddMoveState(float time, float posX, float posY, float velX, float velY,
                            float angular, float rotation, float linearDamping,
                            float angularDamping, float accX, float accY, float accDamping,
                            int packetId, bool hitBall, bool hitRail) {
  BallMoveStateData d;
  d.time = time;
  d.position = Vec3(posX, 0, posY);
  d.velocity = Vec3(velX, 0, velY);
  d.angularVelocity = angular;
  d.rotation = rotation;
  d.linearDamping = linearDamping;
  d.angularDamping = angularDamping;
  d.accVelocity = Vec3(accX, 0, accY);
  d.accDamping = accDamping;
  d.pottedPacketId = packetId;
  d.hitBall = hitBall;
  d.hitRail = hitRail;
  _moveStateDatas.push_back(d);
}

// The replay starts from where the ball is now with zero velocity, so it rests there until the
// clock passes the first key frame.
void BallBase::ResetMoveState(bool enable) {
  isLocalMoving = isLocalLogic = enable;
  moveTime = lastUpdatedTime = 0;
  SetBallKinematic(!enable);
  stateMovePosition = thisTransform->position();
  stateMoveRotation = 0;
  stateMoveVelocity = Vec3(0);
  stateMoveAngular = 0;
  stateMoveAccVelocity = Vec3(0);
  stateFakePottedPacketId = -1;
}

void BallBase::StopMoving() {
  _moveStateDatas.clear();
  currentMoveState.reset();
  nextMoveState.reset();
  stateFakePottedPacketId = -1;
  // A kinematic body is left alone, since its movement comes from the transform and not from its
  // velocity.
  if (thisRigidbody && !thisRigidbody->isKinematic()) {
    thisRigidbody->SetVelocity(Vec3(0));
    thisRigidbody->SetAngularVelocity(Vec3(0));
  }
  SetBallIsStanding(true);
}

// currentMoveState is the frame being approached, not the one last passed. With frames at 0.5 and
// 1.2 and the clock at 0.51, the loop snaps to the 0.5 frame, makes 1.2 the target and integrates
// the remaining 0.01 s.
void BallBase::UpdateState(float dt) {
  if (isLocalMoving) return;
  if (!currentMoveState) {
    NextState();
    if (!currentMoveState) return;
  }
  moveTime += dt;
  while (moveTime > currentMoveState->time) {
    // This must be a copy: NextState overwrites currentMoveState, and FakePotted resets it before
    // it has finished reading the frame.
    BallMoveStateData passed = *currentMoveState;
    if (passed.pottedPacketId > 0) {
      FakePotted(passed);
      return;
    }
    NextState();
    if (!currentMoveState) return;
    const BallMoveStateData& next = *currentMoveState;
    // A dot product of zero or less means a turn of 90 degrees or more, or a ball at rest on
    // either side, as when it is struck. A glancing change from (10, 0, 0) to (8, 0, 2) gives 80
    // and stays silent.
    bool turned = glm::dot(passed.velocity, next.velocity) <= 0;
    if (passed.hitBall && turned)
      PlayHitBallSound(next.velocity);
    else if (passed.hitRail && turned)
      PlayHitRailSound(next.velocity, next.position);
  }
  CalculateMoveState(*currentMoveState, moveTime - lastUpdatedTime);
  SyncMoveState();
}

// Keeps one frame in advance. With A, B, C queued, the first call leaves A current, B next and C
// queued. The refill at the top also picks up frames that arrived after the queue had run dry.
void BallBase::NextState() {
  if (!nextMoveState && !_moveStateDatas.empty()) {
    nextMoveState = _moveStateDatas.front();
    _moveStateDatas.pop_front();
  }
  // Has to happen before the shift, while the frame just passed is still the current one.
  if (currentMoveState) ResetBallWithMoveState(*currentMoveState);
  currentMoveState = nextMoveState;
  if (!_moveStateDatas.empty()) {
    nextMoveState = _moveStateDatas.front();
    _moveStateDatas.pop_front();
  } else {
    nextMoveState.reset();
  }
  // Standing here means that no frame is left to follow; the frame's velocity plays no part.
  SetBallIsStanding(!currentMoveState);
}

// Replaces all integrated values, so drift since the previous frame is dropped. Clearing the
// part-step makes the fixed steps count from this frame's time.
void BallBase::ResetBallWithMoveState(const BallMoveStateData& state) {
  lastUpdatedTime = state.time;
  moveStateUpdateTime = 0;
  stateMovePosition = state.position;
  stateMoveVelocity = state.velocity;
  stateMoveAccVelocity = state.accVelocity;
  stateMoveAccDamping = state.accDamping;
  stateMoveAngular = state.angularVelocity;
  stateMoveRotation = state.rotation;
  stateMoveLinearDamping = state.linearDamping;
  stateMoveAngularDamping = state.angularDamping;
}

// Time gathers in moveStateUpdateTime and is spent in whole steps, so the path does not depend on
// the frame rate. With a step of 0.02, a dt of 0.05 runs two steps and carries 0.01 over.
void BallBase::CalculateMoveState(const BallMoveStateData& target, float dt) {
  lastUpdatedTime += dt;
  moveStateUpdateTime += dt;
  const float fL = 1.0f / (1.0f + stateMoveLinearDamping * kStep);
  const float fA = 1.0f / (1.0f + stateMoveAngularDamping * kStep);
  const float fC = 1.0f / (1.0f + stateMoveAccDamping * kStep);
  while (moveStateUpdateTime >= kStep) {
    moveStateUpdateTime -= kStep;
    stateMoveAngular *= fA;
    // Velocity is updated before position, and the position step uses the new value. The
    // acceleration term is already a per-step increment, so it is not multiplied by kStep.
    stateMoveVelocity = (stateMoveVelocity + stateMoveAccVelocity) * fL;
    stateMoveAccVelocity *= fC;
    stateMovePosition += stateMoveVelocity * kStep;
    stateMoveRotation += stateMoveAngular * kStep;
  }
  // The part-step only feeds the Lerp values. The integrated position stays on a whole step, so
  // the next call continues without counting this time twice.
  float t = gh::math::Clamp01(moveStateUpdateTime / kStep);
  stateMovePositionLerp = stateMovePosition + stateMoveVelocity * kStep * t;
  stateMoveRotationLerp = stateMoveRotation + stateMoveAngular * kStep * t;
  // Never shown past the target along the direction of travel.
  if (glm::dot(target.position - stateMovePositionLerp, stateMoveVelocity) < 0)
    stateMovePositionLerp = target.position;
}

void BallBase::SyncMoveState() {
  thisTransform->SetPosition(stateMovePositionLerp);
  if (innerMeshTransform) {
    const Vec3& v = stateMoveVelocity;
    // Rotate adds to the present orientation, so only the spin gained since the last sync is
    // passed: going from 30 to 34 degrees passes 4.
    innerMeshTransform->Rotate(
        Vec3(2 * v.z, stateMoveRotationLerp - stateMoveRotationUpdated, -2 * v.x),
        gh::Space::World);
  }
  stateMoveRotationUpdated = stateMoveRotationLerp;
}

// Setting isLocalMoving makes UpdateState return early from now on. The body leaves kinematic mode
// before it receives the replayed velocity, so it carries on at the speed last shown.
void BallBase::FakePotted(const BallMoveStateData& state) {
  isLocalMoving = true;
  SetBallKinematic(false);
  if (thisRigidbody) thisRigidbody->SetVelocity(stateMoveVelocity);
  currentMoveState.reset();
  stateFakePottedPacketId = state.pottedPacketId;
  if (IBilliardsController* controller = Controller())
    controller->OnFakePotted(*this, stateFakePottedPacketId);
}

}  // namespace Game::Billiards
