#pragma once
// Position, rotation and scale of a game object relative to its parent, with
// the conversions between local and world space.
//
// World values are cached: each transform keeps its local-to-world and
// world-to-local maps, world rotation and lossy scale, and a dirty flag. A
// change of a local pose or of a parent marks the transform and everything
// below it dirty (a dirty transform's descendants are all dirty, so marking
// stops where it finds one); reading a world value brings the dirty part of
// the parent chain up to date top-down. Both walks are loops, never
// recursion, so a hierarchy of any depth is safe.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/prefetch.h"
#include "platform/math/math.h"

namespace gh {

class GameObject;

enum class Space { World, Self };

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }

  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p) { localPosition_ = p, Changed(); }
  void SetLocalRotation(const Quat& q) { localRotation_ = q, Changed(); }
  void SetLocalScale(const Vec3& s) { localScale_ = s, Changed(); }
  Vec3 localEulerAngles() const { return math::EulerAngles(localRotation_); }
  void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(math::Euler(degrees)); }

  Vec3 position() const { return Pose().position; }
  void SetPosition(const Vec3& world);
  Quat rotation() const { return Pose().rotation; }
  void SetRotation(const Quat& world);
  Vec3 eulerAngles() const { return math::EulerAngles(rotation()); }
  void SetEulerAngles(const Vec3& degrees) { SetRotation(math::Euler(degrees)); }
  // Turns about z to `degrees` of world Euler z, keeping the world Euler x and
  // y: SetEulerAngles({e.x, e.y, degrees}) with e = eulerAngles(), without
  // the round trip through three angles.
  void SetEulerZ(float degrees) { SetRotation(math::WithEulerZ(rotation(), degrees)); }
  Vec3 lossyScale() const { return Pose().scale; }
  // Both at once: what SetPosition then SetRotation do, with one change.
  void SetPositionAndRotation(const Vec3& world, const Quat& worldRotation);

  // Counts changes of the local pose and of the parent: equal counts mean
  // this transform has not moved relative to its parent.
  std::uint32_t localVersion() const { return localVersion_; }
  // Counts local changes of its direct children, and children coming and
  // going: equal counts mean no child moved relative to this transform.
  std::uint32_t childChanges() const { return childChanges_; }

  Vec3 forward() const { return rotation() * math::kForward; }
  Vec3 up() const { return rotation() * math::kUp; }
  Vec3 right() const { return rotation() * math::kRight; }

  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;
  Vec3 TransformPoint(const Vec3& local) const {
    const WorldPose& w = Pose();
    return w.toWorld * local + w.position;
  }
  // Axes of zero scale map to 0 rather than to infinity.
  Vec3 InverseTransformPoint(const Vec3& world) const {
    const WorldPose& w = InversePose();
    return w.toLocal * world + w.toLocalOffset;
  }
  Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(const Vec3& world) const;
  Vec3 TransformVector(const Vec3& local) const { return Pose().toWorld * local; }
  Vec3 InverseTransformVector(const Vec3& world) const { return InversePose().toLocal * world; }

  void Translate(const Vec3& delta, Space relativeTo = Space::Self);
  void Rotate(const Vec3& eulerDegrees, Space relativeTo = Space::Self);
  void Rotate(const Vec3& axis, float degrees, Space relativeTo = Space::Self);
  void LookAt(const Vec3& worldPosition, const Vec3& worldUp = math::kUp);

  Transform* parent() const { return parent_; }
  // Asks for what a move and a read of the world pose touch (see prefetch.h).
  void PrefetchPose() const {
    const char* end = reinterpret_cast<const char*>(&world_.scale + 1);
    for (auto* p = reinterpret_cast<const char*>(this); p < end; p += 64) Prefetch(p);
    Prefetch(end - 1);
  }
  // Re-parents; with worldPositionStays the world pose is kept, else the local one.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  bool IsChildOf(const Transform& other) const;  // true for itself too
  Transform& root();
  // Descendant by "a/b/c" path of names; null if missing.
  Transform* Find(std::string_view path) const;

 private:
  friend class GameObject;
  friend class World;
  void DetachChild(Transform* child);

  // World values of a transform, valid while it is not dirty. The inverse map
  // is made only when asked for (mostly of parents, by their children's
  // world setters), under a flag of its own.
  struct WorldPose {
    glm::mat3 toWorld{1};  // local to world, without the translation
    Vec3 position{0};
    Quat rotation = math::kIdentity;
    Vec3 scale{1};
    glm::mat3 toLocal{1};  // world to local: toLocal * p + toLocalOffset
    Vec3 toLocalOffset{0};
  };
  const WorldPose& Pose() const {
    if (worldDirty_) UpdatePose();
    return world_;
  }
  const WorldPose& InversePose() const {
    if (worldDirty_) UpdatePose();
    if (inverseDirty_) UpdateInverse();
    return world_;
  }
  void UpdatePose() const;
  void UpdateInverse() const;
  bool UnderIdentity() const;  // its parent's world pose is exactly the identity
  Vec3 LocalFromWorld(const Vec3& world) const;
  Quat LocalFromWorld(const Quat& world) const;
  // Each computes its part of world_ from the parent's (which must be up to date).
  void ComputePose() const;
  void ComputeInverse() const;
  void Changed() {
    ++localVersion_;
    if (parent_) ++parent_->childChanges_;
    if (!worldDirty_) MarkDirty();
  }
  void MarkDirty();

  // In the order a frame reads them (a move, then the physics sync and the
  // drawing reading the world pose): thousands of fish touch few cache lines.
  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  mutable bool worldDirty_ = true;
  // Every child is dirty (cleared when one computes its pose): marking needs
  // not visit them.
  mutable bool childrenDirty_ = false;
  mutable bool inverseDirty_ = true;  // toLocal, toLocalOffset (only while the pose is clean)
  // The world pose is exactly the identity: children copy their local pose.
  mutable bool worldIdentity_ = false;
  std::uint32_t localVersion_ = 0;
  std::uint32_t childChanges_ = 0;
  Vec3 localPosition_{0};
  Quat localRotation_ = math::kIdentity;
  Vec3 localScale_{1};
  mutable WorldPose world_;
};

}  // namespace gh
