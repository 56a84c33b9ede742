#pragma once
// A body moved by the physics world. Its shape is made of the solid colliders
// on the same object. A dynamic body is moved by forces, contacts and
// gravity, and the world writes its pose back to the transform after each
// step; a kinematic body follows its transform (moved by code) and pushes
// dynamic bodies out of its way without being pushed back.
//
// Values set while the body is outside the world (its object inactive) are
// kept and used when it enters again. Velocities are in units per second,
// angular velocity in radians per second.
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/physics3d/physics_types.h"
#include "platform/physics3d/pose_watch.h"

class btRigidBody;
class btCollisionShape;
class btCompoundShape;

namespace gh {

class Collider;
class PhysicsWorld;

class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void SetMass(float mass);
  // Fraction of the velocity lost per second (0 keeps it, 1 loses it all).
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  CollisionDetectionMode collisionDetectionMode() const { return detection_; }
  void SetCollisionDetectionMode(CollisionDetectionMode mode);
  RigidbodyConstraints constraints() const { return constraints_; }
  void SetConstraints(RigidbodyConstraints constraints);
  // Speed below which (held for a while) the body falls asleep.
  float sleepThreshold() const { return sleepThreshold_; }
  void SetSleepThreshold(float threshold);
  // Angular speed limit, radians per second (infinite by default).
  float maxAngularVelocity() const { return maxAngularVelocity_; }
  void SetMaxAngularVelocity(float limit);

  Vec3 velocity() const;
  void SetVelocity(const Vec3& velocity);
  Vec3 angularVelocity() const;
  void SetAngularVelocity(const Vec3& velocity);

  // World position and rotation of the body.
  Vec3 position() const;
  Quat rotation() const;

  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  bool inWorld() const { return body_ != nullptr; }
  const std::vector<Collider*>& colliders() const { return colliders_; }
  // The collider of a compound child index (or the first one).
  Collider* ColliderAt(int childIndex) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  friend class Collider;
  void AttachCollider(Collider& collider);
  void DetachCollider(Collider& collider);
  // Builds the body shape from the attached colliders and re-enters the world.
  void RebuildShape();
  void ApplyMassProperties();
  void ApplyFactors();
  void ApplyDetection();
  void ApplyDamping();
  void ApplySleeping();
  void ApplyGravity();
  void AddToWorld();
  void RemoveFromWorld();

  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  CollisionDetectionMode detection_ = CollisionDetectionMode::Discrete;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
  float sleepThreshold_ = 0.1f;
  float maxAngularVelocity_ = kInfiniteDistance;
  Vec3 velocity_{0};  // kept while outside the world
  Vec3 angularVelocity_{0};

  std::unique_ptr<btRigidBody> body_;
  std::unique_ptr<btCompoundShape> compound_;
  std::shared_ptr<btCollisionShape> emptyShape_;
  std::vector<Collider*> colliders_;  // solid colliders of the object, compound child order
  ObjectRef<PhysicsWorld> world_;
  PoseWatch watch_;     // the transform as last exchanged with the body
  bool added_ = false;  // in the Bullet world now
};

}  // namespace gh
