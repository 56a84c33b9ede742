/*
 * Keeps the tree of display objects: parent and child links, transforms, hit tests, painting mode
 * and the filter slot. The links own nothing, so linking, unlinking and destruction each update
 * both ends. Painting mode and filters share one registration with the toolkit, made on first need
 * and ended by the destructor.
 */
#include "platform/ui/display_object.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/ui/filter.h"
#include "platform/ui/toolkit.h"

namespace gh::ui {

namespace {
std::uint64_t NextTextureId() {
  static std::atomic<std::uint64_t> next{0};
  return ++next;
}
}  // namespace

DisplayObject::DisplayObject(DisplayKind kind) : kind_(kind) {}

DisplayObject::~DisplayObject() {
  if (filter_) {
    // Emptying the slot first means `filter_` is already null while Dispose calls back into this
    // object, which is still whole at this point.
    auto filter = std::move(filter_);
    filter->Dispose();
  }
  if (tracker_) tracker_->Untrack(*this);
  if (parent_) parent_->RemoveChild(*this);
  for (DisplayObject* child : children_) child->parent_ = nullptr;
}

void DisplayObject::AddChildAt(DisplayObject& child, int index) {
  // Unlinking comes before the clamp, so for a child already here the index counts the list
  // without it: moving A in [A, B, C] to 2 gives [B, C, A].
  if (child.parent_) child.parent_->RemoveChild(child);
  index = std::clamp(index, 0, numChildren());
  children_.insert(children_.begin() + index, &child);
  child.parent_ = this;
}

void DisplayObject::RemoveChild(DisplayObject& child) {
  // From the back: a disposed container's children go from the last one.
  auto it = std::find(children_.rbegin(), children_.rend(), &child);
  if (it == children_.rend()) return;
  // base() of a reverse iterator points one past its element, hence the extra step.
  children_.erase(std::next(it).base());
  child.parent_ = nullptr;
}

void DisplayObject::SetChildIndex(DisplayObject& child, int index) {
  auto it = std::find(children_.begin(), children_.end(), &child);
  if (it == children_.end()) return;
  children_.erase(it);
  index = std::clamp(index, 0, numChildren());
  children_.insert(children_.begin() + index, &child);
}

Affine DisplayObject::LocalTransform() const {
  // With no rotation and no pivot the two pivot translations cancel out, so the trigonometry can
  // be skipped.
  if (rotation == 0 && pivotX == 0 && pivotY == 0) return {scaleX, 0, 0, scaleY, x, y};
  float px = pivotX * width, py = pivotY * height;
  float rad = rotation * math::kDeg2Rad;
  float cs = std::cos(rad), sn = std::sin(rad);
  // translate(x + px, y + py) · rotate · scale · translate(−px, −py)
  Affine m{cs * scaleX, sn * scaleX, -sn * scaleY, cs * scaleY, 0, 0};
  // This offset keeps the pivot in place under rotation and scale. A 100 by 100 object at (0, 0)
  // with pivot 0.5 and scale 2 gets tx = 50 - 2 * 50 = -50, and so spans -50 to 150.
  m.tx = x + px - (m.a * px + m.c * py);
  m.ty = y + py - (m.b * px + m.d * py);
  return m;
}

Affine DisplayObject::GlobalTransform() const {
  Affine m = LocalTransform();
  for (const DisplayObject* p = parent_; p; p = p->parent_) m = p->LocalTransform() * m;
  return m;
}

DisplayObject* DisplayObject::HitTest(Vec2 globalPoint, bool forTouch) {
  // Only the parent's transform is undone here, because HitTestLocal undoes the object's own.
  Affine parentGlobal = parent_ ? parent_->GlobalTransform() : Affine{};
  return HitTestLocal(parentGlobal.Inverse().Apply(globalPoint), forTouch);
}

// `p` is in the parent's coordinates.
DisplayObject* DisplayObject::HitTestLocal(Vec2 p, bool forTouch) {
  if (!visible || alpha <= 0) return nullptr;
  if (forTouch && !touchable) return nullptr;
  Vec2 local = LocalTransform().Inverse().Apply(p);
  // The far edges are excluded, so two objects that share an edge do not both claim a point on it.
  bool inside = local.x >= 0 && local.y >= 0 && local.x < width && local.y < height;
  if (kind_ != DisplayKind::Container) return inside ? this : nullptr;
  if (clipChildren && !inside) return nullptr;
  // Later children are drawn on top, so they are asked first. A child reaching outside an
  // unclipped container can still be hit there.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    if (DisplayObject* hit = (*it)->HitTestLocal(local, forTouch)) return hit;
  return opaque && inside ? this : nullptr;
}

void DisplayObject::EnterPaintingMode() {
  if (painting_++ == 0) {
    // The id survives leaving and entering again, so the renderer keeps knowing the texture by the
    // same name.
    if (texture_.id == 0) texture_.id = NextTextureId();
    Track();
  }
  texture_.width = static_cast<int>(std::ceil(width));
  texture_.height = static_cast<int>(std::ceil(height));
}

void DisplayObject::LeavePaintingMode() {
  // A surplus call is ignored; a negative count would swallow the next request.
  if (painting_ > 0) --painting_;
}

void DisplayObject::NotifyPainted() {
  texture_.width = static_cast<int>(std::ceil(width));
  texture_.height = static_cast<int>(std::ceil(height));
  onPaint.Invoke();
}

void DisplayObject::SetFilter(std::shared_ptr<IFilter> filter) {
  if (filter == filter_) return;
  auto old = std::move(filter_);
  filter_ = std::move(filter);
  // The old filter lets go before the new one takes the target, so their painting requests do not
  // overlap.
  if (old) old->Dispose();
  if (filter_) {
    filter_->SetTarget(this);
    Track();
  }
}

void DisplayObject::Track() {
  // Without a toolkit `tracker_` stays null, and the next call tries again.
  if (tracker_) return;
  tracker_ = Toolkit::Instance();
  if (tracker_) tracker_->Track(*this);
}

}  // namespace gh::ui
