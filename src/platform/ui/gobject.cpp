/*
 * Holds an object's state in plain fields and copies it to a display object made on first use;
 * once that exists, setters write to both. DispatchEvent calls one object's listeners, while
 * BubbleEvent climbs the parents and checks along the way whether a handler disposed of the
 * current object. Dispose releases resources first, detaches next and hands the memory over last.
 */
#include "platform/ui/gobject.h"

#include <nlohmann/json.hpp>

#include "platform/tween/tween_manager.h"
#include "platform/ui/filter.h"
#include "platform/ui/gbutton.h"
#include "platform/ui/gcomponent.h"
#include "platform/ui/groot.h"
#include "platform/ui/json_fields.h"
#include "platform/ui/package_item.h"
#include "platform/ui/toolkit.h"

namespace gh::ui {

GObject::GObject(ObjectType type) : type_(type) {}

GObject::~GObject() {
  // An object destroyed without Dispose (its owner let go) still releases
  // what it holds.
  if (!disposed_) {
    // HandleDispose is not called here: the derived parts are already destroyed, so an override
    // could no longer run.
    disposed_ = true;
    if (Toolkit* toolkit = Toolkit::Instance()) toolkit->tweens().Kill(this);
  }
}

GRoot* GObject::root() const {
  const GObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->type_ == ObjectType::Root ? static_cast<GRoot*>(const_cast<GObject*>(o)) : nullptr;
}

void GObject::RemoveFromParent() {
  if (!parent_) return;
  // Detach returns ownership, and the toolkit holds the object so that pointers to it stay usable.
  // Without a toolkit self.reset() deletes this object, so nothing may touch a member after it.
  std::unique_ptr<GObject> self = parent_->Detach(*this);
  if (Toolkit* toolkit = Toolkit::Instance()) {
    toolkit->Hold(std::move(self));
  } else {
    Dispose();  // nobody would own it
    self.reset();
  }
}

void GObject::SetPosition(float x, float y) {
  if (x == x_ && y == y_) return;
  x_ = x, y_ = y;
  if (display_) display_->x = x, display_->y = y;
  HandlePositionChanged();
  if (HasListeners(EventType::PositionChanged)) DispatchEvent(EventType::PositionChanged);
}

void GObject::SetSize(float w, float h) {
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  if (w == width_ && h == height_) return;
  width_ = w, height_ = h;
  if (display_) display_->width = w, display_->height = h;
  // The subclass reacts first, then the parent is told, and listeners come last, when both have
  // taken note of the new size.
  HandleSizeChanged();
  if (parent_) parent_->OnChildrenChanged();
  if (HasListeners(EventType::SizeChanged)) DispatchEvent(EventType::SizeChanged);
}

void GObject::SetScale(float sx, float sy) {
  scaleX_ = sx, scaleY_ = sy;
  if (display_) display_->scaleX = sx, display_->scaleY = sy;
}

void GObject::SetRotation(float degrees) {
  rotation_ = degrees;
  if (display_) display_->rotation = degrees;
}

void GObject::SetPivot(float px, float py) {
  pivotX_ = px, pivotY_ = py;
  if (display_) display_->pivotX = px, display_->pivotY = py;
}

void GObject::SetAlpha(float alpha) {
  alpha_ = alpha;
  if (display_) display_->alpha = alpha;
}

void GObject::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (display_) display_->visible = visible;
  if (parent_) parent_->OnChildrenChanged();
}

void GObject::SetTouchable(bool touchable) {
  touchable_ = touchable;
  if (display_) display_->touchable = touchable;
}

void GObject::SetSortingOrder(int order) {
  sortingOrder_ = order;
  if (display_) display_->sortingOrder = order;
}

void GObject::Center(bool restraint) {
  const GObject* frame = parent_ ? static_cast<const GObject*>(parent_) : root();
  if (!frame) return;
  // A parent 300 wide and an object 400 wide give -50, which restraint raises to 0 so the left
  // edge stays inside. Scale and pivot are not counted.
  float nx = (frame->width() - width_) / 2, ny = (frame->height() - height_) / 2;
  if (restraint) nx = std::max(nx, 0.0f), ny = std::max(ny, 0.0f);
  SetPosition(nx, ny);
}

Vec2 GObject::LocalToGlobal(Vec2 p) {
  return displayObject().LocalToGlobal(p);
}
Vec2 GObject::GlobalToLocal(Vec2 p) {
  return displayObject().GlobalToLocal(p);
}

DisplayObject& GObject::displayObject() {
  if (!display_) {
    // display_ is set before the calls below, so OnDisplayObjectCreated may use displayObject();
    // CreateDisplayObject may not, as it would start over.
    display_ = CreateDisplayObject();
    display_->SetOwner(this);
    SyncDisplay(*display_);
    OnDisplayObjectCreated(*display_);
  }
  return *display_;
}

std::unique_ptr<DisplayObject> GObject::CreateDisplayObject() {
  return std::make_unique<DisplayObject>(DisplayKind::Image);
}

void GObject::SyncDisplay(DisplayObject& d) const {
  d.x = x_, d.y = y_, d.width = width_, d.height = height_;
  d.scaleX = scaleX_, d.scaleY = scaleY_, d.rotation = rotation_;
  d.pivotX = pivotX_, d.pivotY = pivotY_, d.alpha = alpha_;
  d.visible = visible_, d.touchable = touchable_, d.sortingOrder = sortingOrder_;
}

void GObject::SetFilter(std::shared_ptr<IFilter> filter) {
  if (!filter && !display_) return;
  displayObject().SetFilter(std::move(filter));
}

std::shared_ptr<IFilter> GObject::filter() const {
  return display_ ? display_->filter() : nullptr;
}

std::string GObject::resourceURL() const {
  return packageItem ? packageItem->url() : std::string();
}

EventListener& GObject::Listener(EventType type) {
  if (!listeners_) listeners_ = std::make_unique<decltype(listeners_)::element_type>();
  auto& slot = (*listeners_)[static_cast<size_t>(type)];
  if (!slot) {
    slot = std::make_unique<EventListener>();
    slot->ownerLifetime = LifetimeToken();
  }
  // The slot stays in place until the object is destroyed, since Dispose clears its listeners but
  // keeps the slot, so callers may hold the reference that long.
  return *slot;
}

bool GObject::HasListeners(EventType type) const {
  if (!listeners_) return false;
  const auto& slot = (*listeners_)[static_cast<size_t>(type)];
  return slot && !slot->isEmpty();
}

bool GObject::DispatchEvent(EventType type, std::any data) {
  if (!HasListeners(type)) return false;
  auto context = std::make_shared<EventContext>();
  context->type = type;
  context->initiator = this;
  context->data = std::move(data);
  return DispatchEvent(context);
}

bool GObject::DispatchEvent(const EventContextPtr& context) {
  if (!HasListeners(context->type)) return context->isPropagationStopped();
  // The same context travels up the tree: sender changes at each object with listeners, initiator
  // does not.
  context->sender = this;
  // The listener list may be cleared (the object disposed) by a listener;
  // the event keeps its snapshot alive for the call.
  (*listeners_)[static_cast<size_t>(context->type)]->Call(context);
  return context->isPropagationStopped();
}

void GObject::BubbleEvent(const EventContextPtr& context) {
  ObjectRef<GObject> current(this);
  ObjectRef<GObject> previous;
  while (GObject* o = current.Get()) {
    // For a click on an icon inside a button inside a list, the button's HandleClick runs, then
    // its listeners, later the list's listeners, and last the list's OnChildClicked with the
    // button as previous. A listener that stops the event on the way also keeps that
    // OnChildClicked from running.
    if (context->type == EventType::Click)
      if (auto* button = dynamic_cast<GButton*>(o)) {
        button->HandleClick(context);
        if (!current) return;
      }
    if (o->DispatchEvent(context)) return;
    if (!current) return;
    if (context->type == EventType::Click && previous)
      if (GComponent* com = o->asCom()) com->OnChildClicked(*previous.Get(), context);
    if (context->isPropagationStopped()) return;
    previous = current;
    // Read after the handlers ran, so an object moved meanwhile bubbles to its new parent.
    current = o->parent_;
  }
}

void GObject::Dispose() {
  if (disposed_) return;
  // Set first, so a nested Dispose from a handler below returns at once.
  disposed_ = true;
  HandleDispose();
  Toolkit* toolkit = Toolkit::Instance();
  if (toolkit) toolkit->tweens().Kill(this);
  if (listeners_) {
    // Cleared before detaching, so events raised while leaving the tree find no listener.
    for (auto& l : *listeners_)
      if (l) l->Clear();
  }
  if (display_ && display_->filter()) display_->SetFilter(nullptr);
  // Takes ownership from the parent or the toolkit. With neither, self stays null and the outside
  // owner frees the memory.
  std::unique_ptr<GObject> self;
  if (parent_)
    self = parent_->Detach(*this);
  else if (heldByToolkit_ && toolkit)
    self = toolkit->Release(*this);
  LifetimeToken()->alive = false;
  if (self) {
    // Deferred because a handler of this object may still be on the call stack.
    if (toolkit)
      toolkit->DeferDelete(std::move(self));
    else
      self.reset();
  }
}

void GObject::SetOnStage(bool onStage) {
  if (onStage_ == onStage) return;
  onStage_ = onStage;
  if (onStage) {
    HandleAddedToStage();
    if (HasListeners(EventType::AddedToStage)) DispatchEvent(EventType::AddedToStage);
  } else {
    HandleRemovedFromStage();
    if (HasListeners(EventType::RemovedFromStage)) DispatchEvent(EventType::RemovedFromStage);
  }
}

void GObject::Setup(const nlohmann::json& d) {
  using namespace json_fields;
  if (!d.is_object()) return;
  // One pass over the entries: descriptions are small, lookups of absent keys are not free.
  float nx = x_, ny = y_, nw = width_, nh = height_, sx = scaleX_, sy = scaleY_;
  float px = pivotX_, py = pivotY_;
  // Paired values are gathered and applied after the loop: x 10 and y 20 make one SetPosition(10,
  // 20) and one event rather than two.
  bool moved = false, sized = false, scaled = false, pivoted = false;
  for (auto it = d.begin(); it != d.end(); ++it) {
    const std::string& key = it.key();
    const std::string_view k = key;
    const nlohmann::json& v = it.value();
    if (v.is_null()) continue;
    auto number = [&]() {
      if (!v.is_number()) WrongType(key, "a number");
      double n = v.get<double>();
      // The negated form also rejects NaN, and the range keeps the cast of sortingOrder to int
      // from overflowing.
      if (!(n > -1e9 && n < 1e9)) WrongType(key, "a number between -1e9 and 1e9");
      return static_cast<float>(n);
    };
    auto boolean = [&]() {
      if (!v.is_boolean()) WrongType(key, "true or false");
      return v.get<bool>();
    };
    // Keys are told apart by length before they are compared. A new key must go under its own
    // length, or it is silently ignored like an unknown one.
    switch (k.size()) {
      case 1:
        if (k[0] == 'x')
          nx = number(), moved = true;
        else if (k[0] == 'y')
          ny = number(), moved = true;
        break;
      case 4:
        if (k == "name") {
          if (!v.is_string()) WrongType(key, "a string");
          name = v.get_ref<const std::string&>();
        }
        break;
      case 5:
        // nlohmann::json iterates its keys in sorted order, so scale comes before scaleX and
        // scaleY: scale 3 with scaleX 2 gives 2 and 3.
        if (k == "width")
          nw = number(), sized = true;
        else if (k == "scale")
          sx = sy = number(), scaled = true;
        else if (k == "alpha")
          SetAlpha(number());
        break;
      case 6:
        if (k == "height")
          nh = number(), sized = true;
        else if (k == "scaleX")
          sx = number(), scaled = true;
        else if (k == "scaleY")
          sy = number(), scaled = true;
        else if (k == "pivotX")
          px = number(), pivoted = true;
        else if (k == "pivotY")
          py = number(), pivoted = true;
        break;
      case 7:
        if (k == "visible") SetVisible(boolean());
        break;
      case 8:
        if (k == "rotation") SetRotation(number());
        break;
      case 9:
        if (k == "touchable") SetTouchable(boolean());
        break;
      case 12:
        if (k == "sortingOrder") SetSortingOrder(static_cast<int>(number()));
        break;
      default:
        break;
    }
  }
  if (moved) SetPosition(nx, ny);
  if (sized) {
    // A described size also becomes the source size, except for an object with a package item
    // whose source width is already set.
    if (!packageItem || sourceWidth == 0) sourceWidth = nw, sourceHeight = nh;
    SetSize(nw, nh);
  }
  if (scaled) SetScale(sx, sy);
  if (pivoted) SetPivot(px, py);
}

}  // namespace gh::ui
