/*
 * Keeps a component's transform, settings and velocities in step with one Box2D body. EnsureBody
 * builds the body from the transform and the pending velocities, ApplySettings pushes the fields
 * into it, and the accessors reach it through body(), which first writes any pose left behind.
 * Whatever must outlast a switched-off body is held in the pending velocities: OnDisable saves
 * them and OnEnable gives them back. Angles are degrees on this side and radians in Box2D, so they
 * are converted at each crossing.
 */
#include "platform/physics2d/rigidbody2d.h"

#include <box2d/box2d.h>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/log/logger.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/physics2d_math.h"
#include "platform/physics2d/physics2d_world.h"

namespace gh {

namespace {

b2BodyType ToB2(RigidbodyType2D type) {
  switch (type) {
    case RigidbodyType2D::Kinematic:
      return b2_kinematicBody;
    case RigidbodyType2D::Static:
      return b2_staticBody;
    // Dynamic leaves the switch and shares the final return, so a value outside the enum also
    // becomes a dynamic body.
    case RigidbodyType2D::Dynamic:
      break;
  }
  return b2_dynamicBody;
}

}  // namespace

Rigidbody2D::Rigidbody2D() = default;

// Called first in the setters, so a refused value leaves the transform, the body and the pending
// values untouched. One flag serves all kinds of value: after a bad position, a bad velocity on
// the same body is still refused but no longer logged.
bool Rigidbody2D::Refused(bool finite, const char* what) {
  if (finite) return false;
  if (!toldNotFinite_) {
    toldNotFinite_ = true;
    static const Logger log("Physics2D");
    log.Warning(
        "the 2D body of '{0}' was given a value that is not a finite number for its {1}: ignored",
        gameObject().name(), what);
  }
  return true;
}
Rigidbody2D::~Rigidbody2D() {
  // Colliders still attached (the world went first) must not keep a plain
  // pointer to this body.
  for (Collider2D* c : colliders_)
    if (c->attached_ == this) c->attached_ = nullptr;
}

b2Body* Rigidbody2D::body() const {
  if (!WorldAlive(scene_)) return nullptr;
  ApplyPose();
  // This has to be assumed for every caller, since a velocity written straight to the returned
  // body passes through no setter here.
  velocityMaybeSet_ = true;  // the caller may set it on the Box2D body
  return body_;
}

void Rigidbody2D::ApplyPose() const {
  if (!poseStale_ || !body_) return;
  // Cleared before the write; SyncedAngle works the angle out now if it was put off.
  poseStale_ = false;
  body_->SetTransform(gh::ToB2(syncedPosition_), SyncedAngle());
}

b2Body* Rigidbody2D::EnsureBody() {
  if (body_ && WorldAlive(scene_)) return body_;
  // A body from a world that is gone went with that world, so the pointer is dropped and not
  // destroyed.
  body_ = nullptr;
  Physics2DWorld& scene = Physics2DWorld::Of(world());
  scene_ = &scene;
  Vec3 p = transform().position();
  b2BodyDef def;
  def.type = ToB2(bodyType);
  def.position.Set(p.x, p.y);
  ZTurn turn = ZTurnOf(transform().rotation());
  def.angle = AngleOf(turn);
  def.linearVelocity = gh::ToB2(pendingVelocity_);
  def.angularVelocity = pendingAngularVelocity_ * math::kDeg2Rad;
  def.enabled = false;  // switched on by OnEnable
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  body_ = scene.b2()->CreateBody(&def);
  triggerMode_ = false;
  // The new body starts exactly at the transform's pose, so the synced pose is recorded as already
  // exchanged and nothing is stale.
  syncedPosition_ = Vec2(p.x, p.y);
  syncedTurn_ = turn;
  syncedAngle_ = def.angle;
  angleStale_ = false;
  syncedOnce_ = true;
  poseStale_ = false;
  // The body was created with the current type, so no type change is seen here and only the plain
  // settings are written.
  ApplySettings();
  return body_;
}

void Rigidbody2D::ApplySettings() {
  if (!body_ || !WorldAlive(scene_)) return;
  Physics2DWorld* scene = scene_.Get();
  // Compared with the type Box2D holds, not with applied_, so the costly path runs only for a real
  // change.
  bool typeChanged = body_->GetType() != ToB2(bodyType);
  if (typeChanged) {
    Physics2DWorld::Mutation mutation(*scene);
    // The overlaps are ended while the body still has its old type; ApplyBodyMode at the end then
    // settles which kind of body it is, once all settings are in.
    scene->EndTriggerOverlaps(*this);
    body_->SetType(ToB2(bodyType));
  }
  body_->SetGravityScale(gravityScale);
  body_->SetLinearDamping(drag);
  body_->SetAngularDamping(angularDrag);
  body_->SetFixedRotation(freezeRotation);
  body_->SetBullet(collisionDetection == CollisionDetectionMode2D::Continuous);
  body_->SetSleepingAllowed(sleepingAllowed);
  // Remembered so that ApplyChangedSettings can skip a body whose fields were not edited since.
  applied_ = CurrentSettings();
  if (typeChanged) scene->ApplyBodyMode(*this);
}

void Rigidbody2D::ApplyChangedSettings() {
  if (!(applied_ == CurrentSettings())) ApplySettings();
}

void Rigidbody2D::Awake() {
  EnsureBody();
}

void Rigidbody2D::OnEnable() {
  b2Body* b = EnsureBody();
  ApplyChangedSettings();
  Physics2DWorld* scene = scene_.Get();
  // A reused body still holds the velocity it had in Box2D, while SetVelocity may have changed the
  // pending one since. 90 degrees per second goes in as about 1.57 radians per second.
  b->SetLinearVelocity(gh::ToB2(pendingVelocity_));
  b->SetAngularVelocity(pendingAngularVelocity_ * math::kDeg2Rad);
  velocityMaybeSet_ = true;
  scene->AddBody(*this);
  scene->ApplyBodyMode(*this);  // switched on in Box2D, or kept out as a trigger body
}

void Rigidbody2D::OnDisable() {
  if (!WorldAlive(scene_) || !body_) return;
  // Kept for the next activation (objects of pools come back often); a
  // trigger body's Box2D body never ran, its values are the pending ones.
  if (body_->IsEnabled()) {
    pendingVelocity_ = ToVec(body_->GetLinearVelocity());
    pendingAngularVelocity_ = body_->GetAngularVelocity() * math::kRad2Deg;
  }
  Physics2DWorld* scene = scene_.Get();
  scene->RemoveBody(*this);
  Physics2DWorld::Mutation mutation(*scene);
  scene->EndTriggerOverlaps(*this);
  if (triggerMode_) {
    for (Collider2D* c : colliders_) scene->RemoveTriggerProxies(*c);
    // Back to the state EnsureBody starts from; the next OnEnable calls ApplyBodyMode to choose
    // again.
    triggerMode_ = false;
  }
  body_->SetEnabled(false);
}

void Rigidbody2D::OnDestroy() {
  if (!WorldAlive(scene_) || !body_) {
    body_ = nullptr;
    return;
  }
  Physics2DWorld* scene = scene_.Get();
  scene->RemoveBody(*this);
  // Looping over a copy keeps the iteration valid if Detach takes the collider out of colliders_.
  auto colliders = colliders_;
  for (Collider2D* c : colliders) c->Detach();
  colliders_.clear();
  Physics2DWorld::Mutation mutation(*scene);
  // Trigger overlaps are ended while the body still exists, since they refer to its fixtures.
  scene->EndTriggerOverlaps(*this);
  body_->GetWorld()->DestroyBody(body_);  // the stepped world's or the parked one
  body_ = nullptr;
  triggerMode_ = false;
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  bodyType = type;
  ApplySettings();
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
  freezeRotation = freeze;
  ApplySettings();
}

void Rigidbody2D::SetCollisionDetection(CollisionDetectionMode2D mode) {
  collisionDetection = mode;
  ApplySettings();
}

void Rigidbody2D::SetGravityScale(float scale) {
  gravityScale = scale;
  ApplySettings();
}

Vec2 Rigidbody2D::position() const {
  if (b2Body* b = body()) return ToVec(b->GetPosition());
  Vec3 p = transform().position();
  return Vec2(p.x, p.y);
}

void Rigidbody2D::SetPosition(const Vec2& p) {
  if (Refused(IsFinite(p), "position")) return;
  Vec3 old = transform().position();
  transform().SetPosition(Vec3(p.x, p.y, old.z));
  if (b2Body* b = body()) {
    // GetAngle is current here, because body() has just written any pose a sync left behind.
    b->SetTransform(gh::ToB2(p), b->GetAngle());
    // A trigger body is not in Box2D's broad phase, so SetTransform alone would leave its proxies
    // at the old place.
    if (triggerMode_) scene_->MoveTriggerProxies(*this, b->GetTransform(), false);
    // Read back instead of copied from p: under a parent the world position may come back slightly
    // rounded, and the synced pose holds what the transform reports.
    Vec3 now = transform().position();
    syncedPosition_ = Vec2(now.x, now.y);
  }
}

float Rigidbody2D::rotation() const {
  if (b2Body* b = body()) return b->GetAngle() * math::kRad2Deg;
  return ZAngleRadians(transform().rotation()) * math::kRad2Deg;
}

void Rigidbody2D::SetRotation(float degrees) {
  if (Refused(IsFinite(degrees), "rotation")) return;
  transform().SetEulerZ(degrees);
  if (b2Body* b = body()) {
    // The angle is not wrapped: 450 degrees goes in as about 7.85 radians. The synced angle below
    // is worked out from the transform's turn instead.
    b->SetTransform(b->GetPosition(), degrees * math::kDeg2Rad);
    if (triggerMode_) scene_->MoveTriggerProxies(*this, b->GetTransform(), false);
    syncedTurn_ = ZTurnOf(transform().rotation());
    syncedAngle_ = AngleOf(syncedTurn_);
    angleStale_ = false;
  }
}

Vec2 Rigidbody2D::velocity() const {
  // A switched-off body, trigger bodies included, answers with the pending velocity, which is what
  // the next OnEnable will apply.
  if (b2Body* b = body(); b && b->IsEnabled()) return ToVec(b->GetLinearVelocity());
  return pendingVelocity_;
}

void Rigidbody2D::SetVelocity(const Vec2& v) {
  if (Refused(IsFinite(v), "velocity")) return;
  pendingVelocity_ = v;
  velocityMaybeSet_ = true;
  // Also into a switched-off body: a trigger body is moved by it.
  if (b2Body* b = body()) b->SetLinearVelocity(gh::ToB2(v));
}

float Rigidbody2D::angularVelocity() const {
  if (b2Body* b = body(); b && b->IsEnabled()) return b->GetAngularVelocity() * math::kRad2Deg;
  return pendingAngularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  if (Refused(IsFinite(degreesPerSecond), "angular velocity")) return;
  pendingAngularVelocity_ = degreesPerSecond;
  velocityMaybeSet_ = true;
  if (b2Body* b = body()) b->SetAngularVelocity(degreesPerSecond * math::kDeg2Rad);
}

float Rigidbody2D::mass() const {
  b2Body* b = body();
  return b ? b->GetMass() : 0.0f;
}

bool Rigidbody2D::IsAwake() const {
  b2Body* b = body();
  return b && b->IsEnabled() && b->IsAwake();
}

void Rigidbody2D::WakeUp() {
  if (b2Body* b = body()) b->SetAwake(true);
}

void Rigidbody2D::AddForce(const Vec2& force) {
  if (Refused(IsFinite(force), "force")) return;
  // Unlike a velocity, a force on a missing or switched-off body is dropped and not kept for
  // later. The last argument wakes a sleeping body.
  if (b2Body* b = body(); b && b->IsEnabled()) b->ApplyForceToCenter(gh::ToB2(force), true);
}

void Rigidbody2D::AddImpulse(const Vec2& impulse) {
  if (Refused(IsFinite(impulse), "impulse")) return;
  if (b2Body* b = body(); b && b->IsEnabled())
    b->ApplyLinearImpulseToCenter(gh::ToB2(impulse), true);
}

}  // namespace gh
