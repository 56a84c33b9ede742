#pragma once
// Colliders: the shapes the physics world sees. A collider on an object with
// a Rigidbody is part of that body (solid colliders) or follows it (triggers);
// any other collider is static and stays where its transform puts it (moving
// its transform moves it before the next step or query).
//
// A collider carries its object's tag and layer: contact reports and scene
// queries tell colliders apart by them. The object's scale is baked into the
// shape when the collider is enabled; size changes made while enabled
// rebuild the shape.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/physics3d/physics_types.h"
#include "platform/physics3d/pose_watch.h"

class btCollisionShape;
class btCollisionObject;

namespace gh {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);
  const PhysicMaterial& material() const { return material_; }
  void SetMaterial(const PhysicMaterial& material);
  // Offset of the shape from the object's origin, in the object's local space.
  const Vec3& center() const { return center_; }
  void SetCenter(const Vec3& center);

  // The body this collider belongs to (the Rigidbody on its object), or null.
  Rigidbody* attachedRigidbody() const { return body_; }
  const std::string& tag() const { return gameObject().tag(); }
  bool CompareTag(std::string_view tag) const { return gameObject().CompareTag(tag); }
  int layer() const { return gameObject().layer(); }
  // In the physics world now (enabled on an active object).
  bool inWorld() const { return standalone_ != nullptr || body_ != nullptr; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Collider();
  // The shape in the collider's frame (centre not applied), scaled by `scale`.
  virtual std::unique_ptr<btCollisionShape> BuildShape(const Vec3& scale) const = 0;
  // Called by shapes whose size fields change.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  friend class Rigidbody;
  void Attach();
  void Detach();
  // Makes the shape from the current fields and scale.
  void MakeShape();
  void MakeStandalone(PhysicsWorld& world);
  void DropStandalone();
  // World pose of the shape (object pose with the centre applied).
  void ShapePose(Vec3& position, Quat& rotation) const;

  bool isTrigger_ = false;
  PhysicMaterial material_;
  Vec3 center_{0};

  std::shared_ptr<btCollisionShape> shape_;
  std::unique_ptr<btCollisionObject> standalone_;  // when not a solid part of a body
  Rigidbody* body_ = nullptr;                      // attached body
  ObjectRef<PhysicsWorld> world_;
  PoseWatch watch_;  // the transform as last given to the standalone object
};

class SphereCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float radius);

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const Vec3& scale) const override;

 private:
  float radius_ = 0.5f;
};

class BoxCollider : public Collider {
 public:
  const Vec3& size() const { return size_; }
  void SetSize(const Vec3& size);

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const Vec3& scale) const override;

 private:
  Vec3 size_{1, 1, 1};
};

}  // namespace gh
