#include "platform/engine/transform.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "platform/engine/game_object.h"
#include "platform/engine/walk_stack.h"

namespace gh {

namespace {

float SafeReciprocal(float s) {
  return s != 0.0f ? 1.0f / s : 0.0f;
}

}  // namespace

void Transform::UpdatePose() const {
  // The dirty part of the chain, from this transform up to the first clean
  // ancestor (a clean transform's ancestors are all clean), then top-down.
  if (!parent_ || !parent_->worldDirty_) return ComputePose();
  WalkStack<const Transform*> dirty;
  for (const Transform* t = this; t && t->worldDirty_; t = t->parent_) dirty.push(t);
  while (!dirty.empty()) dirty.pop()->ComputePose();
}

void Transform::ComputePose() const {
  // mat3_cast is the same linear map as q * v (the rotated, scaled axes are
  // its columns), for unit quaternions and others alike.
  glm::mat3 local = glm::mat3_cast(localRotation_);
  local[0] *= localScale_.x;
  local[1] *= localScale_.y;
  local[2] *= localScale_.z;
  WorldPose& w = world_;
  if (parent_ && !parent_->worldIdentity_) {
    const WorldPose& p = parent_->world_;
    w.toWorld = p.toWorld * local;
    w.position = p.toWorld * localPosition_ + p.position;
    w.rotation = p.rotation * localRotation_;
    w.scale = p.scale * localScale_;
  } else {  // a root, or under containers that sit at the origin untouched (common)
    w.toWorld = local;
    w.position = localPosition_;
    w.rotation = localRotation_;
    w.scale = localScale_;
  }
  if (parent_) parent_->childrenDirty_ = false;
  worldIdentity_ = w.position == Vec3(0) && w.rotation == math::kIdentity && w.scale == Vec3(1) &&
                   w.toWorld == glm::mat3(1.0f);
  worldDirty_ = false;
  inverseDirty_ = true;
}

void Transform::UpdateInverse() const {
  // The pose is clean, so are the ancestors' poses; their inverses are made
  // top-down where they are missing.
  if (!parent_ || !parent_->inverseDirty_) return ComputeInverse();
  WalkStack<const Transform*> missing;
  for (const Transform* t = this; t && t->inverseDirty_; t = t->parent_) missing.push(t);
  while (!missing.empty()) missing.pop()->ComputeInverse();
}

void Transform::ComputeInverse() const {
  // Undo the rotation (as glm::inverse(q) * v does), then the scale; an axis
  // of zero scale maps to 0.
  glm::mat3 unrotate = glm::mat3_cast(glm::inverse(localRotation_));
  Vec3 unscale(SafeReciprocal(localScale_.x), SafeReciprocal(localScale_.y),
               SafeReciprocal(localScale_.z));
  glm::mat3 localInverse(unrotate[0] * unscale, unrotate[1] * unscale, unrotate[2] * unscale);
  WorldPose& w = world_;
  if (parent_ && !parent_->worldIdentity_) {
    const WorldPose& p = parent_->world_;
    w.toLocal = localInverse * p.toLocal;
    w.toLocalOffset = localInverse * (p.toLocalOffset - localPosition_);
  } else {
    w.toLocal = localInverse;
    w.toLocalOffset = localInverse * -localPosition_;
  }
  inverseDirty_ = false;
}

void Transform::MarkDirty() {
  worldDirty_ = true;
  if (children_.empty() || childrenDirty_) return;
  WalkStack<Transform*> stack;
  stack.push(this);
  while (!stack.empty()) {
    Transform* t = stack.pop();
    t->worldDirty_ = true;
    // A dirty one's subtree is dirty already; and where no child has been
    // made clean since the last marking, the children are not even looked
    // at (a fish that moves every frame leaves its parts unread).
    if (t->childrenDirty_) continue;
    for (Transform* child : t->children_)
      if (!child->worldDirty_) stack.push(child);
    t->childrenDirty_ = true;
  }
}

// World to local under the parent; under an identity parent the maps are
// skipped (they would give the same values).
bool Transform::UnderIdentity() const {
  if (!parent_) return false;
  parent_->Pose();
  return parent_->worldIdentity_;
}

Vec3 Transform::LocalFromWorld(const Vec3& world) const {
  if (!parent_ || UnderIdentity()) return world;
  return parent_->InverseTransformPoint(world);
}

Quat Transform::LocalFromWorld(const Quat& world) const {
  if (!parent_) return world;
  if (UnderIdentity()) return glm::normalize(world);
  return glm::normalize(glm::inverse(parent_->rotation()) * world);
}

void Transform::SetPosition(const Vec3& world) {
  SetLocalPosition(LocalFromWorld(world));
}

void Transform::SetRotation(const Quat& world) {
  SetLocalRotation(LocalFromWorld(world));
}

void Transform::SetPositionAndRotation(const Vec3& world, const Quat& worldRotation) {
  localPosition_ = LocalFromWorld(world);
  localRotation_ = LocalFromWorld(worldRotation);
  Changed();
}

Mat4 Transform::localToWorldMatrix() const {
  const WorldPose& w = Pose();
  Mat4 m(w.toWorld);
  m[3] = Vec4(w.position, 1.0f);
  return m;
}

Mat4 Transform::worldToLocalMatrix() const {
  return glm::inverse(localToWorldMatrix());
}

Vec3 Transform::InverseTransformDirection(const Vec3& world) const {
  return glm::inverse(rotation()) * world;
}

void Transform::Translate(const Vec3& delta, Space relativeTo) {
  if (relativeTo == Space::World)
    SetPosition(position() + delta);
  else
    SetPosition(position() + TransformDirection(delta));
}

void Transform::Rotate(const Vec3& eulerDegrees, Space relativeTo) {
  Quat q = math::Euler(eulerDegrees);
  if (relativeTo == Space::Self)
    SetLocalRotation(glm::normalize(localRotation_ * q));
  else
    SetRotation(glm::normalize(q * rotation()));
}

void Transform::Rotate(const Vec3& axis, float degrees, Space relativeTo) {
  Quat q = math::AngleAxis(degrees, axis);
  if (relativeTo == Space::Self)
    SetLocalRotation(glm::normalize(localRotation_ * q));
  else
    SetRotation(glm::normalize(q * rotation()));
}

void Transform::LookAt(const Vec3& worldPosition, const Vec3& worldUp) {
  Vec3 forward = worldPosition - position();
  if (glm::length(forward) < math::kEpsilon) return;
  SetRotation(math::LookRotation(forward, worldUp));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // A leaf has no descendants to refuse (the common case, and no walk).
  if (parent && (parent == this || (!children_.empty() && parent->IsChildOf(*this))))
    throw std::invalid_argument("cannot parent '" + owner_->name() + "' under its own descendant");
  Vec3 worldPosition = position();
  Quat worldRotation = rotation();
  Vec3 worldScale = lossyScale();
  bool wasActive = owner_->activeInHierarchy();
  if (parent_) parent_->DetachChild(this), ++parent_->childChanges_;
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  Changed();
  owner_->RefreshHierarchyActive();
  if (worldPositionStays) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1);
    auto safeDiv = [](float v, float s) { return s != 0.0f ? v / s : 0.0f; };
    SetLocalScale({safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                   safeDiv(worldScale.z, parentScale.z)});
  }
  owner_->OnHierarchyActivationChanged(wasActive);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& siblings = parent_->children_;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  SetSiblingIndex(1 << 30);
}
void Transform::SetAsFirstSibling() {
  SetSiblingIndex(0);
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    const Transform* next = nullptr;
    for (Transform* child : current->children_)
      if (child->gameObject().name() == name) {
        next = child;
        break;
      }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

void Transform::DetachChild(Transform* child) {
  // A child is listed once. Searched from the end: siblings destroyed from
  // the last to the first leave one by one without a pass over the rest.
  auto it = std::find(children_.rbegin(), children_.rend(), child);
  if (it != children_.rend()) children_.erase(std::next(it).base());
}

}  // namespace gh
