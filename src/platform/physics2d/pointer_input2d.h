#pragma once
// Pointer notifications for objects with 2D colliders: press, release,
// click, leaving the pressed object and drags, as a touch screen produces
// them. Whatever reads the device (a viewer, a test) feeds world points in;
// the object under the point is the first collider found there whose object
// handles pointer events, else the first collider found there.
//
// Release order: the click (release over the object it was pressed on) is
// told before the release itself, so a handler that turns a long press into
// something else can drop the click that would follow it.
#include <cstdint>

#include "platform/engine/object.h"
#include "platform/math/math.h"

namespace gh {

class World;
class GameObject;

// Implemented by behaviours that want the pointer notifications of their object.
class IPointerHandler2D {
 public:
  virtual ~IPointerHandler2D() = default;
  virtual void OnPointerDown() {}
  // Released over the object it was pressed on.
  virtual void OnPointerClick() {}
  // Released anywhere, after a press on this object.
  virtual void OnPointerUp() {}
  // The pointer left the pressed object's collider while held.
  virtual void OnPointerExit() {}
  virtual void OnDrag() {}
};

class PointerInput2D {
 public:
  explicit PointerInput2D(World& world, std::uint32_t layerMask = 0xffffffffu)
      : world_(world), layerMask_(layerMask) {}

  void Press(const Vec2& worldPoint);
  void Move(const Vec2& worldPoint);
  void Release(const Vec2& worldPoint);

  GameObject* pressed() const { return pressed_.Get(); }

 private:
  GameObject* ObjectAt(const Vec2& worldPoint) const;
  template <class F>
  static void Notify(GameObject& object, F&& f);

  World& world_;
  std::uint32_t layerMask_;
  ObjectRef<GameObject> pressed_;
  bool inside_ = false;
};

}  // namespace gh
