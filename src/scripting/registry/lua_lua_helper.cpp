// Lua binding of LuaHelper (static, module "Game"), for touch handling in
// the UI toolkit's event callbacks.
//
//   button.onTouchBegin:Add(function(context)
//     local screen = Game.LuaHelper.GetTouchScreenPoint(context)      -- origin bottom-left
//     local local_ = Game.LuaHelper.GetTouchLocation(context, panel)  -- in panel's coordinates
//     local p = Game.LuaHelper.ScreenToLocal(camera:WorldToScreenPoint(pos), panel)
//   end)
#include "platform/lua/bind.h"
#include "platform/ui/event_context.h"
#include "platform/ui/gobject.h"
#include "scripting/registry/lua_helper.h"
#include "scripting/registry/lua_registrations.h"

namespace Game {

void RegisterLuaHelperLua(gh::lua::Binder& b) {
  b.Module("Game")
      .StaticClass("LuaHelper")
      .Function("GetTouchScreenPoint", &LuaHelper::GetTouchScreenPoint)
      .Function("GetTouchLocation", &LuaHelper::GetTouchLocation)
      .Function("ScreenToLocal", &LuaHelper::ScreenToLocal);
}

}  // namespace Game
