/*
 * Keeps a Bullet body in step with the component's settings. Each setter stores its value in a
 * field, and most then push it to the engine through an Apply method that does nothing while no
 * body exists, so values set early wait for OnEnable. OnEnable creates the body and takes over the
 * object's solid static colliders; OnDisable saves the velocities, destroys the body and hands the
 * colliders back. RebuildShape is the centre: it takes the body out of the world, picks a shape,
 * reapplies what depends on it and enters again. It has to run whenever the collider list or the
 * kinematic state changes.
 */
#include "platform/physics3d/rigidbody.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/log/logger.h"
#include "platform/physics3d/bullet_convert.h"
#include "platform/physics3d/collider.h"
#include "platform/physics3d/physics_world.h"

namespace gh {

using bullet::FromBt;
using bullet::ToBt;

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
  // Does nothing when OnDisable has already destroyed the body.
  RemoveFromWorld();
}

void Rigidbody::OnEnable() {
  if (body_) return;
  PhysicsWorld& world = PhysicsWorld::Of(this->world());
  world_ = &world;
  // Solid colliders already in the world as static ones become part of this body.
  for (Collider* c : gameObject().GetComponents<Collider>()) {
    // Triggers stay standalone: only solid colliders form the body's shape.
    if (!c->standalone_ || c->isTrigger()) continue;
    c->DropStandalone();
    c->body_ = this;
    colliders_.push_back(c);
  }
  // No motion state and no shape yet: the pose is set directly below, and RebuildShape supplies
  // the shape and the real inertia.
  btRigidBody::btRigidBodyConstructionInfo info(mass_, nullptr, nullptr);
  body_ = std::make_unique<btRigidBody>(info);
  body_->setUserPointer(this);
  body_->setUserIndex(bullet::kBody);
  body_->setWorldTransform(bullet::ToBt(transform().position(), transform().rotation()));
  // Bullet derives a kinematic body's velocity from the difference between these two transforms,
  // so a stale one would look like a jump from the origin.
  body_->setInterpolationWorldTransform(body_->getWorldTransform());
  watch_.Remember(transform());
  // Restored before RebuildShape, whose ApplyFactors then zeroes the components on frozen axes.
  body_->setLinearVelocity(ToBt(velocity_));
  body_->setAngularVelocity(ToBt(angularVelocity_));
  ApplyDamping();
  ApplySleeping();
  RebuildShape();  // shape, mass, flags; enters the world
  world.AddBody(*this);
}

void Rigidbody::OnDisable() {
  if (!body_) return;
  // Read while the body still exists; velocity() answers from these fields until the next OnEnable
  // puts them back.
  velocity_ = FromBt(body_->getLinearVelocity());
  angularVelocity_ = FromBt(body_->getAngularVelocity());
  RemoveFromWorld();
  // Colliders left enabled (only this component went off) stay as static ones.
  auto colliders = std::move(colliders_);
  colliders_.clear();
  PhysicsWorld* world = world_.Get();
  for (Collider* c : colliders) {
    c->body_ = nullptr;
    // A collider that is itself disabled is only detached. The world reference may be empty, and
    // then nothing is re-entered.
    if (world && c->isActiveAndEnabled()) c->MakeStandalone(*world);
  }
  // Triggers that followed the body become static.
  for (Collider* c : gameObject().GetComponents<Collider>())
    if (c->standalone_ && c->isTrigger() && world && c->isActiveAndEnabled()) {
      c->DropStandalone();
      c->MakeStandalone(*world);
    }
}

// The Bullet world holds a raw pointer to the body, so the body leaves it before being freed, and
// the compound goes last because the body points at it. Calling this twice is harmless.
void Rigidbody::RemoveFromWorld() {
  if (!body_) return;
  PhysicsWorld* world = world_.Get();
  if (added_ && world) world->bullet().removeRigidBody(body_.get());
  added_ = false;
  if (world) world->RemoveBody(*this);
  body_.reset();
  compound_.reset();
}

void Rigidbody::AddToWorld() {
  PhysicsWorld* world = world_.Get();
  if (!world || !body_ || added_) return;
  // Group and mask are given explicitly because Bullet's shorter overload puts kinematic bodies in
  // the static group, which does not pair with other static objects.
  world->bullet().addRigidBody(body_.get(), btBroadphaseProxy::DefaultFilter,
                               btBroadphaseProxy::AllFilter);
  added_ = true;
  // The world sets its gravity on bodies it adds; keep ours.
  ApplyGravity();
  // A kinematic body must stay active to keep following its transform. Leaving that state needs
  // forceActivationState, since Bullet's setActivationState ignores changes while
  // DISABLE_DEACTIVATION is set.
  if (isKinematic_)
    body_->forceActivationState(DISABLE_DEACTIVATION);
  else if (body_->getActivationState() == DISABLE_DEACTIVATION)
    body_->forceActivationState(ACTIVE_TAG);
}

void Rigidbody::AttachCollider(Collider& collider) {
  // A second attach of the same collider would give it two children in the compound.
  if (std::find(colliders_.begin(), colliders_.end(), &collider) != colliders_.end()) return;
  collider.body_ = this;
  colliders_.push_back(&collider);
  RebuildShape();
}

void Rigidbody::DetachCollider(Collider& collider) {
  collider.body_ = nullptr;
  // The remaining colliders keep their order, and the rebuild below makes the compound's child
  // indices match it again.
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &collider), colliders_.end());
  if (body_) RebuildShape();
}

Collider* Rigidbody::ColliderAt(int childIndex) const {
  if (colliders_.empty()) return nullptr;
  // Without a compound the index does not name a collider, so the sole collider is the answer.
  if (!compound_) return colliders_.front();
  if (childIndex < 0 || childIndex >= static_cast<int>(colliders_.size()))
    return colliders_.front();
  return colliders_[static_cast<size_t>(childIndex)];
}

// Bullet caches a body's shape and type when it enters, so changes are made outside the world. The
// order matters: mass and sweep radius are computed from the new shape, and the kinematic flag
// must be right before AddToWorld.
void Rigidbody::RebuildShape() {
  if (!body_) return;
  PhysicsWorld* world = world_.Get();
  bool wasAdded = added_;
  if (wasAdded && world) world->bullet().removeRigidBody(body_.get());
  added_ = false;
  // The body may still point at the freed compound until setCollisionShape below, so nothing in
  // between may use its shape.
  compound_.reset();

  btCollisionShape* shape = nullptr;
  // A bare shape sits at the body's origin, so even a single collider needs a compound when its
  // centre is offset.
  bool single = colliders_.size() == 1 && colliders_.front()->center() == Vec3(0);
  if (single) {
    shape = colliders_.front()->shape_.get();
  } else if (!colliders_.empty()) {
    compound_ = std::make_unique<btCompoundShape>(true, static_cast<int>(colliders_.size()));
    Vec3 scale = transform().lossyScale();
    for (Collider* c : colliders_) {
      // Centres are in local units and a Bullet body has no scale: centre (0, 1, 0) on an object
      // scaled by 2 puts the child at (0, 2, 0).
      btTransform local(btQuaternion::getIdentity(), ToBt(c->center() * scale));
      compound_->addChildShape(local, c->shape_.get());
    }
    shape = compound_.get();
  } else {
    // Bullet does not add a body without a shape, so one with no solid colliders gets an empty
    // shape and can still fall and move.
    if (!emptyShape_) emptyShape_ = std::make_shared<btEmptyShape>();
    shape = emptyShape_.get();
  }
  for (Collider* c : colliders_)
    if (c->shape_ && c->shape_->isConcave() && !isKinematic_)
      Logger("Physics").Warning("Mesh collider on moving body '{0}' must be convex",
                                gameObject().name());
  body_->setCollisionShape(shape);

  // Material of the first collider (the engine has one per body).
  PhysicMaterial material = colliders_.empty() ? PhysicMaterial{} : colliders_.front()->material();
  body_->setFriction(material.dynamicFriction);
  body_->setRestitution(material.bounciness);
  // Both combine modes share the one integer slot left on the body.
  body_->setUserIndex2(bullet::PackCombine(static_cast<int>(material.frictionCombine),
                                           static_cast<int>(material.bounceCombine)));
  ApplyMassProperties();
  ApplyFactors();
  ApplyDetection();
  AddToWorld();
}

void Rigidbody::ApplyMassProperties() {
  if (!body_) return;
  if (isKinematic_) {
    // Infinite mass: Bullet's recipe for kinematic bodies (mass 0 marks it static too).
    body_->setMassProps(0, btVector3(0, 0, 0));
    body_->setCollisionFlags(body_->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    btVector3 inertia(0, 0, 0);
    btCollisionShape* shape = body_->getCollisionShape();
    // Mass 0 would make the body static in Bullet, so zero or negative values become a tiny
    // positive mass here while mass() still returns what was set.
    float mass = std::max(mass_, 1e-6f);
    // Concave shapes have no usable inertia in Bullet. The zero vector left for them means
    // infinite inertia, so such a body does not turn.
    if (shape && !shape->isConcave()) shape->calculateLocalInertia(mass, inertia);
    body_->setMassProps(mass, inertia);
    body_->setCollisionFlags(body_->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
  }
  body_->updateInertiaTensor();
}

// A factor is 0 on a frozen axis and 1 on a free one. FreezePositionY gives (1, 0, 1), which turns
// a velocity of (3, -5, 0) into (3, 0, 0).
void Rigidbody::ApplyFactors() {
  if (!body_) return;
  auto keep = [&](RigidbodyConstraints flag) { return HasFlag(constraints_, flag) ? 0.0f : 1.0f; };
  btVector3 linear(keep(RigidbodyConstraints::FreezePositionX),
                   keep(RigidbodyConstraints::FreezePositionY),
                   keep(RigidbodyConstraints::FreezePositionZ));
  btVector3 angular(keep(RigidbodyConstraints::FreezeRotationX),
                    keep(RigidbodyConstraints::FreezeRotationY),
                    keep(RigidbodyConstraints::FreezeRotationZ));
  body_->setLinearFactor(linear);
  body_->setAngularFactor(angular);
  // A frozen axis stops at once.
  body_->setLinearVelocity(body_->getLinearVelocity() * linear);
  body_->setAngularVelocity(body_->getAngularVelocity() * angular);
}

void Rigidbody::ApplyDetection() {
  if (!body_) return;
  bool swept = !isKinematic_ && (detection_ == CollisionDetectionMode::Continuous ||
                                 detection_ == CollisionDetectionMode::ContinuousDynamic);
  // A bounding radius of 0.5 gives a threshold of 0.25 and a swept sphere of 0.45. The radius
  // comes from the shape, so this runs again after each rebuild.
  if (swept) {
    btVector3 center;
    btScalar radius = 0;
    body_->getCollisionShape()->getBoundingSphere(center, radius);
    // Sweep when a step moves the body by more than half its size.
    body_->setCcdMotionThreshold(radius * 0.5f);
    body_->setCcdSweptSphereRadius(radius * 0.9f);
  } else {
    // A threshold of 0 switches the sweep off in Bullet.
    body_->setCcdMotionThreshold(0);
    body_->setCcdSweptSphereRadius(0);
  }
}

void Rigidbody::ApplyDamping() {
  // Bullet takes damping as a fraction from 0 to 1, so a drag of 3 acts as 1, though drag() still
  // returns 3.
  if (body_) body_->setDamping(math::Clamp01(drag_), math::Clamp01(angularDrag_));
}

void Rigidbody::ApplySleeping() {
  // The one threshold serves both linear and angular speed.
  if (body_) body_->setSleepingThresholds(sleepThreshold_, sleepThreshold_);
}

void Rigidbody::ApplyGravity() {
  if (!body_) return;
  PhysicsWorld* world = world_.Get();
  bool on = useGravity_ && !isKinematic_;
  int flags = body_->getFlags();
  // The flag stops the Bullet world from putting its own gravity on the body; the vector must be
  // zeroed as well, because the flag leaves the earlier value in force.
  body_->setFlags(on ? flags & ~BT_DISABLE_WORLD_GRAVITY : flags | BT_DISABLE_WORLD_GRAVITY);
  body_->setGravity(on && world ? ToBt(world->gravity()) : btVector3(0, 0, 0));
}

void Rigidbody::SetMass(float mass) {
  mass_ = mass;
  ApplyMassProperties();
}

void Rigidbody::SetDrag(float drag) {
  drag_ = drag;
  ApplyDamping();
}

void Rigidbody::SetAngularDrag(float drag) {
  angularDrag_ = drag;
  ApplyDamping();
}

void Rigidbody::SetUseGravity(bool use) {
  useGravity_ = use;
  ApplyGravity();
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (isKinematic_ == kinematic) return;
  isKinematic_ = kinematic;
  // With no body the stored flag is enough: OnEnable builds from it.
  if (!body_) return;
  // Bullet sorts bodies into static and moving ones when they enter: re-enter.
  RebuildShape();
  body_->setLinearVelocity(btVector3(0, 0, 0));
  body_->setAngularVelocity(btVector3(0, 0, 0));
  if (!kinematic) {
    // Start from where the transform is now, at rest.
    body_->setWorldTransform(bullet::ToBt(transform().position(), transform().rotation()));
    body_->setInterpolationWorldTransform(body_->getWorldTransform());
    // Keeps the watch in step with the pose just given to the body.
    watch_.Remember(transform());
    body_->activate(true);
  }
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
  detection_ = mode;
  ApplyDetection();
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
  constraints_ = constraints;
  ApplyFactors();
  // A sleeping body would otherwise not react to a constraint being lifted.
  if (body_) body_->activate(true);
}

void Rigidbody::SetSleepThreshold(float threshold) {
  sleepThreshold_ = threshold;
  ApplySleeping();
}

void Rigidbody::SetMaxAngularVelocity(float limit) {
  maxAngularVelocity_ = limit;
}

Vec3 Rigidbody::velocity() const {
  return body_ ? FromBt(body_->getLinearVelocity()) : velocity_;
}

// Outside the world the value is kept unfiltered; inside, frozen axes are masked out and a
// kinematic body ignores the call. A zero velocity does not wake a sleeping body.
void Rigidbody::SetVelocity(const Vec3& velocity) {
  if (!body_) {
    velocity_ = velocity;
    return;
  }
  if (isKinematic_) return;
  body_->setLinearVelocity(ToBt(velocity) * body_->getLinearFactor());
  if (velocity != Vec3(0)) body_->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
  return body_ ? FromBt(body_->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vec3& velocity) {
  if (!body_) {
    angularVelocity_ = velocity;
    return;
  }
  if (isKinematic_) return;
  body_->setAngularVelocity(ToBt(velocity) * body_->getAngularFactor());
  if (velocity != Vec3(0)) body_->activate(true);
}

Vec3 Rigidbody::position() const {
  // This is the engine's pose, so a transform moved by code shows here only after it has been
  // pushed to the body.
  return body_ ? FromBt(body_->getWorldTransform().getOrigin()) : transform().position();
}

Quat Rigidbody::rotation() const {
  return body_ ? bullet::FromBt(body_->getWorldTransform().getRotation()) : transform().rotation();
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  if (isKinematic_) return;
  // With no body, only the modes that change velocity at once can be kept: an impulse of 4 on mass
  // 2 adds 2. Force and Acceleration act over a step and are dropped.
  if (!body_) {
    if (mode == ForceMode::VelocityChange) velocity_ += force;
    if (mode == ForceMode::Impulse) velocity_ += force / std::max(mass_, 1e-6f);
    return;
  }
  btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force:
      body_->applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      // Multiplying by the mass cancels Bullet's division by it.
      body_->applyCentralForce(f * std::max(mass_, 1e-6f));
      break;
    case ForceMode::Impulse:
      body_->applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      // Writing the velocity directly bypasses the factors that Bullet applies to forces and
      // impulses, so they are applied here.
      body_->setLinearVelocity(body_->getLinearVelocity() + f * body_->getLinearFactor());
      break;
  }
  body_->activate(true);
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
  if (isKinematic_ || !body_) return;
  btVector3 t = ToBt(torque);
  // Torque as an angular acceleration: scale by the (diagonal) inertia.
  btVector3 invInertia = body_->getInvInertiaDiagLocal();
  // An inverse of 0.5 gives inertia 2; an inverse of 0 means the axis cannot turn, and 0 avoids
  // dividing by it.
  btVector3 inertia(invInertia.x() > 0 ? 1 / invInertia.x() : 0,
                    invInertia.y() > 0 ? 1 / invInertia.y() : 0,
                    invInertia.z() > 0 ? 1 / invInertia.z() : 0);
  switch (mode) {
    case ForceMode::Force:
      body_->applyTorque(t);
      break;
    case ForceMode::Acceleration:
      body_->applyTorque(t * inertia);
      break;
    case ForceMode::Impulse:
      body_->applyTorqueImpulse(t);
      break;
    case ForceMode::VelocityChange:
      body_->setAngularVelocity(body_->getAngularVelocity() + t * body_->getAngularFactor());
      break;
  }
  body_->activate(true);
}

void Rigidbody::Sleep() {
  if (!body_ || isKinematic_) return;
  // Forcing the sleeping state does not clear velocities, so the body would resume its motion on
  // waking.
  body_->setLinearVelocity(btVector3(0, 0, 0));
  body_->setAngularVelocity(btVector3(0, 0, 0));
  body_->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (body_ && !isKinematic_) body_->activate(true);
}

// A body outside the world counts as asleep, a kinematic one as awake.
bool Rigidbody::IsSleeping() const {
  if (!body_) return true;
  if (isKinematic_) return false;
  return body_->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace gh
