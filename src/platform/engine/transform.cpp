#include "platform/engine/transform.h"

#include <algorithm>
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
  // Columns are the rotated, scaled axes (q * v is linear in v, so the
  // matrix maps exactly as the quaternion does).
  glm::mat3 local(localRotation_ * Vec3(localScale_.x, 0, 0),
                  localRotation_ * Vec3(0, localScale_.y, 0),
                  localRotation_ * Vec3(0, 0, localScale_.z));
  Quat inverse = glm::inverse(localRotation_);
  glm::mat3 unrotate(inverse * math::kRight, inverse * math::kUp, inverse * math::kForward);
  glm::mat3 unscale(1.0f);
  unscale[0][0] = SafeReciprocal(localScale_.x);
  unscale[1][1] = SafeReciprocal(localScale_.y);
  unscale[2][2] = SafeReciprocal(localScale_.z);
  glm::mat3 localInverse = unscale * unrotate;
  WorldPose& w = world_;
  if (parent_) {
    const WorldPose& p = parent_->world_;
    w.toWorld = p.toWorld * local;
    w.position = p.toWorld * localPosition_ + p.position;
    w.toLocal = localInverse * p.toLocal;
    w.toLocalOffset = localInverse * (p.toLocalOffset - localPosition_);
    w.rotation = p.rotation * localRotation_;
    w.scale = p.scale * localScale_;
  } else {
    w.toWorld = local;
    w.position = localPosition_;
    w.toLocal = localInverse;
    w.toLocalOffset = localInverse * -localPosition_;
    w.rotation = localRotation_;
    w.scale = localScale_;
  }
  worldDirty_ = false;
}

void Transform::MarkDirty() {
  worldDirty_ = true;
  if (children_.empty()) return;
  WalkStack<Transform*> stack;
  stack.push(this);
  while (!stack.empty()) {
    Transform* t = stack.pop();
    t->worldDirty_ = true;
    for (Transform* child : t->children_)
      if (!child->worldDirty_) stack.push(child);  // a dirty one's subtree is dirty already
  }
}

void Transform::SetPosition(const Vec3& world) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(const Quat& world) {
  SetLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world);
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
  if (parent_) parent_->DetachChild(this);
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
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

}  // namespace gh
