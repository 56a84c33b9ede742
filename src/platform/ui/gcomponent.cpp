/*
 * Manages a component's children, which are owned here in drawing order and mirrored by the
 * display container's own list. Adding, moving and detaching update both lists and the parent
 * link, pass on the stage state where it changes, and end in OnChildrenChanged. Disposal and stage
 * changes can run handlers that alter the tree, so the order of steps matters throughout.
 */
#include "platform/ui/gcomponent.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/ui/json_fields.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/transition.h"

namespace gh::ui {

GComponent::GComponent() : GObject(ObjectType::Component) {}

GComponent::~GComponent() {
  // Children go first: their display objects leave this container's list.
  while (!children_.empty()) children_.pop_back();
}

GObject* GComponent::GetChildAt(int index) const {
  if (index < 0 || index >= numChildren()) return nullptr;
  return children_[static_cast<size_t>(index)].get();
}

GObject* GComponent::GetChild(std::string_view name) const {
  for (const auto& c : children_)
    if (c->name == name) return c.get();
  return nullptr;
}

int GComponent::GetChildIndex(const GObject& child) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == &child) return static_cast<int>(i);
  return -1;
}

void GComponent::SetChildIndex(GObject& child, int index) {
  int from = GetChildIndex(child);
  if (from < 0) return;
  // The index is the child's final position, so the highest is numChildren() - 1: moving A in [A,
  // B, C] to 2 gives [B, C, A].
  index = std::clamp(index, 0, numChildren() - 1);
  if (from == index) return;
  auto owned = std::move(children_[static_cast<size_t>(from)]);
  children_.erase(children_.begin() + from);
  children_.insert(children_.begin() + index, std::move(owned));
  // The same index serves the display list because both lists hold the children in the same order.
  displayObject().SetChildIndex(child.displayObject(), index);
  OnChildrenChanged();
}

GObject& GComponent::AddChildAt(std::unique_ptr<GObject> child, int index) {
  if (!child) throw std::invalid_argument("AddChild: no object");
  if (child->isDisposed()) throw std::invalid_argument("AddChild: the object is disposed");
  if (child.get() == this) throw std::invalid_argument("AddChild: an object cannot contain itself");
  // Adopting one's own ancestor would close a ring of owners that nothing outside holds, so the
  // whole chain upward is checked.
  for (const GObject* p = this; p; p = p->parent_)
    if (p == child.get())
      throw std::invalid_argument("AddChild: the object contains this component");
  index = std::clamp(index, 0, numChildren());
  // Taken before the move below, which leaves `child` null.
  GObject& c = *child;
  children_.insert(children_.begin() + index, std::move(child));
  c.parent_ = this;
  displayObject().AddChildAt(c.displayObject(), index);
  // The child is fully linked in both lists by now, so stage handlers find it in its place.
  if (onStage()) PropagateStage(c, true);
  OnChildrenChanged();
  return c;
}

GObject& GComponent::AddChildAt(GObject& child, int index) {
  // An object that is already a child is only reordered, which causes no stage events.
  if (child.parent_ == this) {
    SetChildIndex(child, index);
    return child;
  }
  // Ownership must come from the current parent or the toolkit. If neither hands it over, `owned`
  // stays null and the call throws, because a second owner would delete the object twice.
  std::unique_ptr<GObject> owned;
  if (child.parent_) {
    owned = child.parent_->Detach(child);
  } else if (child.heldByToolkit_) {
    if (Toolkit* toolkit = Toolkit::Instance()) owned = toolkit->Release(child);
  }
  if (!owned)
    throw std::logic_error("AddChild: the object '" + child.name + "' is owned by host code");
  return AddChildAt(std::move(owned), index);
}

std::unique_ptr<GObject> GComponent::RemoveChild(GObject& child) {
  if (child.parent_ != this) return nullptr;
  return Detach(child);
}

std::unique_ptr<GObject> GComponent::RemoveChildAt(int index) {
  GObject* child = GetChildAt(index);
  return child ? Detach(*child) : nullptr;
}

void GComponent::RemoveChildren(int begin, int end) {
  // A negative or too large `end` means the last child, so the defaults cover everything. With
  // five children, (1, 2) disposes index 2, then 1.
  if (end < 0 || end >= numChildren()) end = numChildren() - 1;
  // Going backwards keeps the lower indexes valid as the list shrinks.
  for (int i = end; i >= begin && i >= 0; --i)
    if (GObject* child = GetChildAt(i)) child->Dispose();
}

std::unique_ptr<GObject> GComponent::Detach(GObject& child) {
  // From the back: disposing a component's children goes from its last one.
  int index = -1;
  for (int i = numChildren() - 1; i >= 0; --i)
    if (children_[static_cast<size_t>(i)].get() == &child) {
      index = i;
      break;
    }
  if (index < 0) return nullptr;
  // Holding the child here keeps it alive through the unlinking and the stage handlers; afterwards
  // the caller owns it, and dropping the result destroys it.
  auto owned = std::move(children_[static_cast<size_t>(index)]);
  children_.erase(children_.begin() + index);
  if (child.hasDisplayObject() && hasDisplayObject())
    displayObject().RemoveChild(child.displayObject());
  // Cleared before the stage change, so handlers already see the child without a parent.
  child.parent_ = nullptr;
  if (child.onStage()) PropagateStage(child, false);
  OnChildrenChanged();
  return owned;
}

bool GComponent::opaque() const {
  return opaque_;
}

void GComponent::SetOpaque(bool opaque) {
  opaque_ = opaque;
  // Without a display object the value just waits in the field until OnDisplayObjectCreated
  // applies it.
  if (hasDisplayObject()) displayObject().opaque = opaque;
}

void GComponent::SetClipChildren(bool clip) {
  clip_ = clip;
  if (hasDisplayObject()) displayObject().clipChildren = clip;
}

Transition* GComponent::GetTransition(std::string_view name) const {
  for (const auto& t : transitions_)
    if (t->name == name) return t.get();
  return nullptr;
}

Transition& GComponent::AddTransition(std::unique_ptr<Transition> transition) {
  transitions_.push_back(std::move(transition));
  return *transitions_.back();
}

void GComponent::EnsureBoundsCorrect() {
  // Child components run this same override, so the call reaches the whole subtree.
  for (const auto& c : children_) c->EnsureBoundsCorrect();
}

void GComponent::Setup(const nlohmann::json& d) {
  GObject::Setup(d);
  using namespace json_fields;
  static constexpr std::string_view kKeys[] = {"opaque", "overflow"};
  const nlohmann::json* found[2];
  // Results come back in the order of kKeys: found[0] is `opaque`, found[1] is `overflow`.
  Scan(d, kKeys, found);
  if (const nlohmann::json* v = found[0]) {
    if (!v->is_boolean()) WrongType("opaque", "true or false");
    SetOpaque(v->get<bool>());
  }
  if (const nlohmann::json* v = found[1]) {
    if (!v->is_string()) WrongType("overflow", "a string");
    // Every value other than "visible" turns clipping on, "hidden" and "scroll" alike.
    SetClipChildren(v->get_ref<const std::string&>() != "visible");
  }
}

std::unique_ptr<DisplayObject> GComponent::CreateDisplayObject() {
  return std::make_unique<DisplayObject>(DisplayKind::Container);
}

void GComponent::OnDisplayObjectCreated(DisplayObject& display) {
  display.opaque = opaque_;
  display.clipChildren = clip_;
}

void GComponent::HandleDispose() {
  // Transitions stop while the children still exist. The loop after this relies on each disposed
  // child leaving `children_`; otherwise it would not end.
  for (auto& t : transitions_) t->Stop(false);
  while (!children_.empty()) children_.back()->Dispose();
}

void GComponent::PropagateStage(GObject& object, bool onStage) {
  // A disposed object may still leave the stage but can no longer enter it.
  if (object.isDisposed() && onStage) return;
  // Handlers may change the tree: walk by index, stop once the object goes.
  ObjectRef<GObject> ref(object);
  object.SetOnStage(onStage);
  if (!ref) return;
  if (GComponent* com = object.asCom()) {
    for (int i = 0; i < com->numChildren(); ++i) {
      GObject* child = com->GetChildAt(i);
      // Children already in the wanted state are skipped, such as one that a handler added during
      // this walk and that was notified then.
      if (child && child->onStage() != onStage) PropagateStage(*child, onStage);
      // Ends the walk when a handler destroyed the object or reversed its stage state; going on
      // would give the remaining children an outdated state.
      if (!ref || com->onStage() != onStage) return;
    }
  }
}

}  // namespace gh::ui
