#pragma once
// The display layer beneath the toolkit's objects: what a renderer draws.
//
// Every object of the toolkit owns one display object; a component's is a
// container whose children are its children's display objects, in drawing
// order. A display object knows its owner (the object it shows), its local
// geometry, and one kind of content:
//   - Container: nothing of its own, only children (optionally clipped);
//   - Image: a texture named by resource, tinted by `color`;
//   - Quad: a solid rectangle of `color`;
//   - Text: `text` with its format, direction and maximum width.
// The local transform is: translate(x, y) · translate(pivot) · rotate ·
// scale · translate(−pivot), with the pivot given as a fraction of the size.
//
// Painting mode draws the object and its children into an offscreen texture
// of their own (`paintingTexture`); after each painting `onPaint` is raised,
// so a filter can process the texture before it is put on screen.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/lua/callback.h"
#include "platform/math/math.h"
#include "platform/ui/affine.h"
#include "platform/ui/text_format.h"
#include "platform/ui/ui_types.h"

namespace gh::ui {

class GObject;
class IFilter;
class Toolkit;

enum class DisplayKind : std::uint8_t { Container, Image, Quad, Text };

// The offscreen texture of an object in painting mode. `id` names it for the
// renderer (unique for the process); its size follows the object's.
struct PaintingTexture {
  std::uint64_t id = 0;
  int width = 0;
  int height = 0;
};

class DisplayObject {
 public:
  explicit DisplayObject(DisplayKind kind);
  virtual ~DisplayObject();
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  DisplayKind kind() const { return kind_; }
  // The toolkit object this one shows (null for a bare display object).
  GObject* owner() const { return owner_; }
  void SetOwner(GObject* owner) { owner_ = owner; }

  DisplayObject* parent() const { return parent_; }
  const std::vector<DisplayObject*>& children() const { return children_; }
  int numChildren() const { return static_cast<int>(children_.size()); }
  // Not owned: the toolkit's objects own their display objects.
  void AddChildAt(DisplayObject& child, int index);
  void RemoveChild(DisplayObject& child);
  void SetChildIndex(DisplayObject& child, int index);

  // Geometry, in the parent container's coordinates.
  float x = 0, y = 0, width = 0, height = 0;
  float scaleX = 1, scaleY = 1;
  float rotation = 0;  // degrees, clockwise on screen (y points down)
  float pivotX = 0, pivotY = 0;
  float alpha = 1;
  bool visible = true;
  bool touchable = true;
  // A container that takes touches inside its own bounds, not only on its children.
  bool opaque = false;
  // Children are clipped to (0, 0, width, height) when set.
  bool clipChildren = false;
  // Drawing order among siblings: higher draws later; equal keeps child order.
  int sortingOrder = 0;

  // Content.
  std::string image;  // Image: the texture's resource name
  Color color{1, 1, 1, 1};
  TextContent text;

  Affine LocalTransform() const;
  // Toolkit (root) coordinates.
  Affine GlobalTransform() const;
  Vec2 LocalToGlobal(Vec2 p) const { return GlobalTransform().Apply(p); }
  Vec2 GlobalToLocal(Vec2 p) const { return GlobalTransform().Inverse().Apply(p); }

  // The topmost visible display object at a point in toolkit coordinates,
  // searching this one and its children; with forTouch, untouchable ones
  // (and their children) are skipped. Null when none is there.
  DisplayObject* HitTest(Vec2 globalPoint, bool forTouch = true);

  // Offscreen painting; nested requests are counted.
  void EnterPaintingMode();
  void LeavePaintingMode();
  bool paintingMode() const { return painting_ > 0; }
  const PaintingTexture& paintingTexture() const { return texture_; }
  // Told by whoever painted the object (the renderer, or the headless toolkit).
  void NotifyPainted();
  Event<void()> onPaint;

  // The filter slot: a new filter replaces (and disposes) the old one.
  void SetFilter(std::shared_ptr<IFilter> filter);
  const std::shared_ptr<IFilter>& filter() const { return filter_; }

 private:
  friend class Toolkit;
  DisplayObject* HitTestLocal(Vec2 local, bool forTouch);
  void Track();

  DisplayKind kind_;
  GObject* owner_ = nullptr;
  DisplayObject* parent_ = nullptr;
  std::vector<DisplayObject*> children_;
  int painting_ = 0;
  PaintingTexture texture_;
  std::shared_ptr<IFilter> filter_;
  Toolkit* tracker_ = nullptr;  // the toolkit that updates its filter and paints it
};

}  // namespace gh::ui
