#pragma once
// Where touches enter: the runner's window, or a test, reports pointer
// down, move and up at points in toolkit coordinates (origin top-left,
// screen pixels). A press on a touchable object of the UI belongs to the
// UI until it is released: the object under the point gets "touch begin",
// moves and "touch end" bubble from it, and a release over the object
// pressed (or one inside it) clicks it. A press that the UI does not take
// goes to the scene's pointer input, in world coordinates.
#include <functional>
#include <optional>

#include "platform/engine/object.h"
#include "platform/math/math.h"

namespace gh::ui {

class GObject;
class Toolkit;

// The scene's pointer handling, at world points.
struct SceneInput {
  std::function<void(Vec2)> press, move, release;
};
// For gh::PointerInput2D (or anything with Press, Move and Release of a world point).
template <class P>
SceneInput SceneInputOf(P& pointer) {
  return {[&pointer](Vec2 p) { pointer.Press(p); }, [&pointer](Vec2 p) { pointer.Move(p); },
          [&pointer](Vec2 p) { pointer.Release(p); }};
}

class PointerSource {
 public:
  // Converts a screen point (origin bottom-left, pixels) to the scene's
  // world point; nullopt when the point hits no scene.
  using ScreenToWorld = std::function<std::optional<Vec2>(Vec2 screenPoint)>;

  explicit PointerSource(Toolkit& toolkit) : toolkit_(toolkit) {}

  // Where presses the UI does not take go (none by default).
  void SetScene(SceneInput scene, ScreenToWorld screenToWorld);

  void Down(Vec2 point, int touchId = 0);
  void Move(Vec2 point, int touchId = 0);
  void Up(Vec2 point, int touchId = 0);

  // The UI object under a point (the owner of the topmost touchable display object).
  GObject* ObjectAt(Vec2 point) const;
  // Whether the current press belongs to the UI or to the scene.
  bool pressedOnUI() const { return pressedOnUI_; }
  bool pressedOnScene() const { return pressedOnScene_; }
  Vec2 lastPosition() const { return last_; }

 private:
  std::optional<Vec2> ToWorld(Vec2 point) const;
  void Send(GObject& target, int type, Vec2 point, int touchId);

  Toolkit& toolkit_;
  SceneInput scene_;
  ScreenToWorld screenToWorld_;
  ObjectRef<GObject> pressed_;
  bool pressedOnUI_ = false;
  bool pressedOnScene_ = false;
  Vec2 last_{0, 0};
};

}  // namespace gh::ui
