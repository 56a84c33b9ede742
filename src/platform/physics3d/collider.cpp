/*
 * Gives an enabled collider its Bullet shape and puts it into the physics world in one of two
 * ways: as part of the Rigidbody on its object, or as a collision object of its own. Attach picks
 * the way and Detach undoes either, with body_ and standalone_ recording which one is in force.
 * Changes to the shape or the trigger flag go through Detach and then Attach, while a new material
 * is written to the standalone object or left to the body to rebuild.
 */
#include "platform/physics3d/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics3d/bullet_convert.h"
#include "platform/physics3d/physics_world.h"
#include "platform/physics3d/rigidbody.h"

namespace gh {

using bullet::FromBt;
using bullet::ToBt;

Collider::Collider() = default;

Collider::~Collider() {
  // OnDisable runs before destruction whenever the collider was in the world;
  // this covers a world torn down in an unusual order.
  if (standalone_) DropStandalone();
}

void Collider::OnEnable() {
  Attach();
}

void Collider::OnDisable() {
  Detach();
}

void Collider::Attach() {
  if (inWorld()) return;
  PhysicsWorld& world = PhysicsWorld::Of(this->world());
  world_ = &world;
  // Must come before either branch below, since MakeStandalone hands Bullet a raw pointer to this
  // shape.
  MakeShape();
  Rigidbody* rb = gameObject().GetComponent<Rigidbody>();
  // A solid collider joins a body only if that body is already in the world; a trigger gets its
  // own object even beside a Rigidbody.
  if (rb && rb->inWorld() && !isTrigger_)
    rb->AttachCollider(*this);
  else
    MakeStandalone(world);
}

void Collider::Detach() {
  if (body_) {
    body_->DetachCollider(*this);  // clears body_
  } else if (standalone_) {
    DropStandalone();
  }
  // Runs after either kind of removal; world_ may already be empty here if the world went first.
  if (PhysicsWorld* w = world_.Get()) w->ForgetCollider(*this);
}

void Collider::MakeShape() {
  Vec3 s = transform().lossyScale();
  // The sign of the scale is dropped, so a mirrored (-2, 1, 1) builds the same shape as (2, 1, 1).
  shape_ =
      std::shared_ptr<btCollisionShape>(BuildShape({std::abs(s.x), std::abs(s.y), std::abs(s.z)}));
}

void Collider::ShapePose(Vec3& position, Quat& rotation) const {
  position = transform().TransformPoint(center_);
  rotation = transform().rotation();
}

void Collider::MakeStandalone(PhysicsWorld& world) {
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(shape_.get());
  Vec3 position;
  Quat rotation;
  ShapePose(position, rotation);
  object->setWorldTransform(bullet::ToBt(position, rotation));
  watch_.Remember(transform());
  object->setUserPointer(this);
  // Tells readers of the untyped user pointer that it holds a Collider and not a Rigidbody.
  object->setUserIndex(bullet::kStandaloneCollider);
  object->setUserIndex2(bullet::PackCombine(static_cast<int>(material_.frictionCombine),
                                            static_cast<int>(material_.bounceCombine)));
  object->setFriction(material_.dynamicFriction);
  object->setRestitution(material_.bounciness);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (isTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  // A trigger on a body's object moves with it: a kinematic object, awake.
  Rigidbody* rb = gameObject().GetComponent<Rigidbody>();
  bool followsBody = isTrigger_ && rb && rb->isActiveAndEnabled();
  if (followsBody)
    flags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
  object->setCollisionFlags(flags);
  // Bullet tests no pair whose two objects are both inactive. Plain static colliders can therefore
  // sleep, while a trigger that follows a body stays active and still meets resting objects.
  object->forceActivationState(followsBody ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  standalone_ = std::move(object);
  world.AddStandalone(*this);
}

void Collider::DropStandalone() {
  if (!standalone_) return;
  // The world lets go of the object while it still exists; only then is it freed.
  if (PhysicsWorld* w = world_.Get()) w->RemoveStandalone(*this);
  standalone_.reset();
}

void Collider::SetIsTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  if (inWorld()) {
    // The flag decides between body and standalone object, so the collider has to choose its place
    // again.
    Detach();
    Attach();
  }
}

void Collider::SetMaterial(const PhysicMaterial& material) {
  material_ = material;
  if (standalone_) {
    standalone_->setFriction(material_.dynamicFriction);
    standalone_->setRestitution(material_.bounciness);
    standalone_->setUserIndex2(bullet::PackCombine(static_cast<int>(material_.frictionCombine),
                                                   static_cast<int>(material_.bounceCombine)));
  } else if (body_) {
    // A collider on a body has no object of its own to write to.
    body_->RebuildShape();
  }
}

void Collider::SetCenter(const Vec3& center) {
  center_ = center;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  // Outside the world nothing is built; the new fields are read at the next Attach.
  if (!inWorld()) return;
  Detach();
  Attach();
}

void SphereCollider::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(const Vec3& scale) const {
  // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 3, 2) gives 1.5.
  // The floor keeps a zero scale from making an empty sphere.
  float s = std::max({scale.x, scale.y, scale.z});
  return std::make_unique<btSphereShape>(std::max(radius_ * s, 1e-4f));
}

void BoxCollider::SetSize(const Vec3& size) {
  size_ = size;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(const Vec3& scale) const {
  // Bullet takes half extents: size (2, 1, 0) at scale 1 gives (1, 0.5, 0.0001), the floor keeping
  // a flat box from having no thickness.
  Vec3 half = glm::max(glm::abs(size_) * scale * 0.5f, Vec3(1e-4f));
  auto box = std::make_unique<btBoxShape>(ToBt(half));
  // The default margin rounds the corners by 0.04; keep it inside thin boxes.
  box->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.5f));
  return box;
}

}  // namespace gh
