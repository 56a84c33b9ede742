#pragma once
// The base of every object of the toolkit: name, place in the tree,
// geometry, visibility, events, its display object and disposal.
//
// Ownership: a component owns its children; an object outside any tree is
// owned by whoever created it (a std::unique_ptr), or held by the toolkit
// for scripts (Toolkit::Hold). Dispose detaches the object at once, kills
// its tweens and drops its listeners; the memory goes at the end of the
// frame, so an object may dispose itself from its own event handler.
// Scripts and ObjectRefs see a disposed object as destroyed.
//
// The display object is made on first use through CreateDisplayObject, a
// hook subclasses override to show themselves with a display class of their
// own; it receives the object's current state when it is made.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/object.h"
#include "platform/math/math.h"
#include "platform/ui/display_object.h"
#include "platform/ui/event_context.h"
#include "platform/ui/ui_types.h"

namespace gh::ui {

class GComponent;
class GRoot;
class IFilter;
struct PackageItem;

class GObject : public Object {
 public:
  explicit GObject(ObjectType type = ObjectType::Image);
  ~GObject() override;

  ObjectType type() const { return type_; }
  std::string name;

  GComponent* parent() const { return parent_; }
  // The root of the tree this object is in, or null.
  GRoot* root() const;
  bool onStage() const { return onStage_; }
  void RemoveFromParent();

  float x() const { return x_; }
  float y() const { return y_; }
  Vec2 xy() const { return {x_, y_}; }
  void SetX(float x) { SetPosition(x, y_); }
  void SetY(float y) { SetPosition(x_, y); }
  void SetPosition(float x, float y);
  float width() const { return width_; }
  float height() const { return height_; }
  void SetWidth(float w) { SetSize(w, height_); }
  void SetHeight(float h) { SetSize(width_, h); }
  void SetSize(float w, float h);
  // The size the object was authored with in its package.
  float sourceWidth = 0, sourceHeight = 0;
  float scaleX() const { return scaleX_; }
  float scaleY() const { return scaleY_; }
  void SetScale(float sx, float sy);
  float rotation() const { return rotation_; }
  void SetRotation(float degrees);
  Vec2 pivot() const { return {pivotX_, pivotY_}; }
  void SetPivot(float px, float py);
  float alpha() const { return alpha_; }
  void SetAlpha(float alpha);
  bool visible() const { return visible_; }
  void SetVisible(bool visible);
  bool touchable() const { return touchable_; }
  void SetTouchable(bool touchable);
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order);
  void Center(bool restraint = false);

  // Title-like text and icon URL; the base has neither (kinds that show them override).
  virtual std::string text() const { return {}; }
  virtual void SetText(std::string_view text) { (void)text; }
  virtual std::string icon() const { return {}; }
  virtual void SetIcon(std::string_view url) { (void)url; }

  // Toolkit (root) coordinates ↔ this object's local coordinates.
  Vec2 LocalToGlobal(Vec2 p);
  Vec2 GlobalToLocal(Vec2 p);

  DisplayObject& displayObject();
  bool hasDisplayObject() const { return display_ != nullptr; }

  // The filter slot of the display object (a new filter disposes the old one).
  void SetFilter(std::shared_ptr<IFilter> filter);
  std::shared_ptr<IFilter> filter() const;

  // The package item this object was built from, or null.
  const PackageItem* packageItem = nullptr;
  std::string resourceURL() const;

  EventListener& onClick() { return Listener(EventType::Click); }
  EventListener& onTouchBegin() { return Listener(EventType::TouchBegin); }
  EventListener& onTouchMove() { return Listener(EventType::TouchMove); }
  EventListener& onTouchEnd() { return Listener(EventType::TouchEnd); }
  EventListener& onAddedToStage() { return Listener(EventType::AddedToStage); }
  EventListener& onRemovedFromStage() { return Listener(EventType::RemovedFromStage); }
  EventListener& onSizeChanged() { return Listener(EventType::SizeChanged); }
  EventListener& onPositionChanged() { return Listener(EventType::PositionChanged); }
  EventListener& Listener(EventType type);
  bool HasListeners(EventType type) const;
  // Calls this object's listeners; returns whether one stopped propagation.
  bool DispatchEvent(EventType type, std::any data = {});
  bool DispatchEvent(const EventContextPtr& context);
  // Calls the listeners here, then of each parent up the tree, until one stops it.
  void BubbleEvent(const EventContextPtr& context);

  void Dispose();
  bool isDisposed() const { return disposed_; }

  // Applies the properties of a package description (name, x, y, width,
  // height, scale, pivot, rotation, alpha, visible, touchable). Kinds with
  // properties of their own extend it.
  virtual void Setup(const nlohmann::json& description);

  // Lays out what depends on the size of children (lists); the toolkit calls
  // it before drawing and hit testing.
  virtual void EnsureBoundsCorrect() {}

  // This object as a component, or null (cheaper than a dynamic_cast on hot paths).
  virtual GComponent* asCom() { return nullptr; }

 protected:
  virtual std::unique_ptr<DisplayObject> CreateDisplayObject();
  // The display object was just made: push the object's own content to it.
  virtual void OnDisplayObjectCreated(DisplayObject& display) { (void)display; }
  virtual void HandleSizeChanged() {}
  virtual void HandlePositionChanged() {}
  // Before the object goes (children first); release what it holds.
  virtual void HandleDispose() {}
  // Called on the object that just entered (or left) the stage, and on
  // each of its descendants.
  virtual void HandleAddedToStage() {}
  virtual void HandleRemovedFromStage() {}
  void SetType(ObjectType type) { type_ = type; }

 private:
  friend class GComponent;
  friend class GRoot;
  friend class Toolkit;
  void SetOnStage(bool onStage);
  void SyncDisplay(DisplayObject& display) const;

  ObjectType type_;
  bool onStage_ = false;
  bool disposed_ = false;
  bool visible_ = true;
  bool touchable_ = true;
  bool heldByToolkit_ = false;
  int sortingOrder_ = 0;
  GComponent* parent_ = nullptr;
  float x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  float scaleX_ = 1, scaleY_ = 1, rotation_ = 0, pivotX_ = 0, pivotY_ = 0, alpha_ = 1;
  std::unique_ptr<DisplayObject> display_;
  // Listeners by event type, made on first use.
  std::unique_ptr<std::array<std::unique_ptr<EventListener>, static_cast<size_t>(EventType::Count)>>
      listeners_;
};

}  // namespace gh::ui
