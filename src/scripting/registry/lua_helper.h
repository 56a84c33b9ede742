#pragma once
// Touch positions for scripts' UI event handlers: the toolkit measures from
// the top-left with y downwards, the screen (and the engine's cameras) from
// the bottom-left with y upwards.
#include "platform/math/math.h"

namespace gh::ui {
class EventContext;
class GObject;
}  // namespace gh::ui

namespace Game {

class LuaHelper {
 public:
  // The event's touch in screen coordinates: (x, screen height - y).
  static gh::Vec2 GetTouchScreenPoint(const gh::ui::EventContext& context);
  // The event's touch in `target`'s local coordinates.
  static gh::Vec2 GetTouchLocation(const gh::ui::EventContext& context, gh::ui::GObject& target);
  // A screen point (origin bottom-left) in `target`'s local coordinates.
  static gh::Vec2 ScreenToLocal(gh::Vec2 screenPos, gh::ui::GObject& target);

 private:
  // The running toolkit's screen height; std::runtime_error without one.
  static float ScreenHeight();
};

}  // namespace Game
