/*
 * Converts touch positions for scripts between the toolkit's y axis and the screen's. The two
 * conversions that flip y need the toolkit's screen height and throw while none runs;
 * GetTouchLocation stays in toolkit coordinates and needs no height.
 */
#include "scripting/registry/lua_helper.h"

#include <stdexcept>

#include "platform/engine/world.h"
#include "platform/ui/event_context.h"
#include "platform/ui/gobject.h"
#include "platform/ui/toolkit.h"

namespace Game {

float LuaHelper::ScreenHeight() {
  gh::ui::Toolkit* toolkit = gh::ui::Toolkit::Instance();
  if (!toolkit) throw std::runtime_error("the UI toolkit is not running");
  return static_cast<float>(toolkit->world().application().screen.height);
}

gh::Vec2 LuaHelper::GetTouchScreenPoint(const gh::ui::EventContext& context) {
  // On a screen 720 high, a touch at y = 100 becomes 620.
  return {context.inputEvent.x, ScreenHeight() - context.inputEvent.y};
}

gh::Vec2 LuaHelper::GetTouchLocation(const gh::ui::EventContext& context, gh::ui::GObject& target) {
  return target.GlobalToLocal(context.inputEvent.position());
}

gh::Vec2 LuaHelper::ScreenToLocal(gh::Vec2 screenPos, gh::ui::GObject& target) {
  // The same subtraction undoes the flip: 620 becomes 100 again.
  return target.GlobalToLocal({screenPos.x, ScreenHeight() - screenPos.y});
}

}  // namespace Game
