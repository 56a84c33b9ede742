/*
 * Routes a pointer press to the UI or the scene and keeps it there until release. Down decides
 * with ObjectAt and stores the outcome in the pressed fields; Move and Up follow those fields, so
 * a drag that starts on a button stays with it after leaving it.
 */
#include "platform/ui/pointer_source.h"

#include "platform/engine/world.h"
#include "platform/ui/groot.h"
#include "platform/ui/toolkit.h"

namespace gh::ui {

void PointerSource::SetScene(SceneInput scene, ScreenToWorld screenToWorld) {
  scene_ = scene;
  screenToWorld_ = std::move(screenToWorld);
}

GObject* PointerSource::ObjectAt(Vec2 point) const {
  GRoot& root = toolkit_.root();
  root.EnsureBoundsCorrect();
  DisplayObject* hit = root.displayObject().HitTest(point, true);
  // The display object hit may have no owner, so the walk climbs to the nearest one that does. The
  // root does not count, which lets a press on bare stage go to the scene.
  for (DisplayObject* d = hit; d; d = d->parent())
    if (GObject* owner = d->owner(); owner && owner != &root) return owner;
  return nullptr;
}

std::optional<Vec2> PointerSource::ToWorld(Vec2 point) const {
  if (!screenToWorld_) return std::nullopt;
  float screenHeight = static_cast<float>(toolkit_.world().application().screen.height);
  // Flips y to a bottom-left origin: on a screen 720 pixels high, y 100 becomes 620.
  return screenToWorld_({point.x, screenHeight - point.y});
}

void PointerSource::Send(GObject& target, int type, Vec2 point, int touchId) {
  auto context = std::make_shared<EventContext>();
  context->type = static_cast<EventType>(type);
  context->initiator = &target;
  context->inputEvent = {point.x, point.y, touchId};
  target.BubbleEvent(context);
}

void PointerSource::Down(Vec2 point, int touchId) {
  last_ = point;
  if (GObject* target = ObjectAt(point)) {
    pressed_ = target;
    pressedOnUI_ = true;
    pressedOnScene_ = false;
    Send(*target, static_cast<int>(EventType::TouchBegin), point, touchId);
    return;
  }
  pressedOnUI_ = false;
  pressed_.Reset();
  if (auto world = ToWorld(point)) {
    pressedOnScene_ = true;
    if (scene_.press) scene_.press(*world);
  }
}

void PointerSource::Move(Vec2 point, int touchId) {
  last_ = point;
  if (pressedOnUI_) {
    if (GObject* target = pressed_.Get())
      Send(*target, static_cast<int>(EventType::TouchMove), point, touchId);
    // Returns even when the pressed object is gone, so the rest of the drag does not reach the
    // scene.
    return;
  }
  if (pressedOnScene_)
    if (auto world = ToWorld(point); world && scene_.move) scene_.move(*world);
}

void PointerSource::Up(Vec2 point, int touchId) {
  last_ = point;
  if (pressedOnUI_) {
    pressedOnUI_ = false;
    // The member is cleared before handlers run, so a press started by a handler is not wiped
    // afterwards; the copy serves the click test.
    ObjectRef<GObject> pressed = pressed_;
    pressed_.Reset();
    GObject* target = pressed.Get();
    if (!target) return;
    Send(*target, static_cast<int>(EventType::TouchEnd), point, touchId);
    // A click needs the release over the pressed object or inside it.
    GObject* over = ObjectAt(point);
    bool inside = false;
    for (GObject* o = over; o; o = o->parent())
      if (o == pressed.Get()) {
        inside = true;
        break;
      }
    // Tested again because a touch-end handler may have disposed of the object.
    if (inside && pressed) Send(*pressed.Get(), static_cast<int>(EventType::Click), point, touchId);
    return;
  }
  if (pressedOnScene_) {
    pressedOnScene_ = false;
    if (auto world = ToWorld(point); world && scene_.release) scene_.release(*world);
  }
}

}  // namespace gh::ui
