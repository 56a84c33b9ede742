#pragma once
// Pointer input from SDL (mouse and touch) into the game: the UI toolkit's
// pointer source first, which hands presses no UI object takes to the
// scene's click handling (ClickEvent and every other pointer handler on
// objects with 2D colliders), at the world point under the pointer of the
// topmost orthographic camera. Without a toolkit the scene gets them
// directly. Window pixels are mapped into the logical screen first (the
// picture may be scaled into the window).
//
// Touch arrives as touches (SDL's mouse events made from touches are
// ignored); the first finger down drives the scene.
#include <memory>
#include <optional>

#include "platform/math/math.h"
#include "platform/physics2d/pointer_input2d.h"

union SDL_Event;

namespace gh {
class World;
namespace ui {
class PointerSource;
class Toolkit;
}  // namespace ui
}  // namespace gh

namespace gh::present {

class InputRouter {
 public:
  explicit InputRouter(World& world);
  ~InputRouter();

  // Where the logical screen sits in the window: x, y, width, height in
  // window pixels from the top-left (the whole window when not scaled).
  struct Viewport {
    float x, y, width, height;
  };
  // Routes a mouse or touch event; false for other events.
  bool Handle(const SDL_Event& event, const Viewport& viewport, int windowWidth, int windowHeight);

  // The same at points of the logical screen, origin top-left (toolkit coordinates).
  void Down(Vec2 point, int touch = 0);
  void Move(Vec2 point, int touch = 0);
  void Up(Vec2 point, int touch = 0);

  // The world point under a screen point (origin bottom-left), through the
  // topmost orthographic camera that covers it.
  std::optional<Vec2> ScreenToWorld(Vec2 screen) const;

 private:
  ui::PointerSource* Source();
  Vec2 ToScreen(float windowX, float windowY, const Viewport& viewport) const;

  World& world_;
  PointerInput2D scene_;
  std::unique_ptr<ui::PointerSource> source_;
  const ui::Toolkit* sourceToolkit_ = nullptr;
  bool sceneDown_ = false;
  long long sceneFinger_ = -1;
};

}  // namespace gh::present
