// Lua binding of ClickEvent: a class at the root, and the factory of its
// callback kind in module "ClickEvent".
//
//   local click = ClickEvent.Get(go)
//   click.onClick = function(go) print("clicked " .. tostring(go)) end
//   click.onDoubleClick = ClickEvent.VoidDelegate(self.OnDouble, self)   -- self.OnDouble(self, go)
//   click.longPressTime = 0.8
//   click:InvokeClick()
#include "effects/lua_click_event.h"
#include "effects/click_event.h"
#include "platform/engine/game_object.h"
#include "platform/lua/bind.h"

namespace Game {

void RegisterClickEventLua(gh::lua::Binder& b) {
  b.Root()
      .Class<ClickEvent, gh::Behaviour>("ClickEvent")
      .Function("Get", [](gh::GameObject& go) -> ClickEvent& { return ClickEvent::Get(go); })
      .Function("InvokeClick", &ClickEvent::InvokeClick)
      .Function("InvokeDoubleClick", &ClickEvent::InvokeDoubleClick)
      .Property("onClick", &ClickEvent::onClick, &ClickEvent::onClick)
      .Property("onDoubleClick", &ClickEvent::onDoubleClick, &ClickEvent::onDoubleClick)
      .Property("onLongPress", &ClickEvent::onLongPress, &ClickEvent::onLongPress)
      .Property("onDrag", &ClickEvent::onDrag, &ClickEvent::onDrag)
      .Property("onMouseDown", &ClickEvent::onMouseDown, &ClickEvent::onMouseDown)
      .Property("onMouseUp", &ClickEvent::onMouseUp, &ClickEvent::onMouseUp)
      .Property("doubleClickTime", &ClickEvent::doubleClickTime, &ClickEvent::doubleClickTime)
      .Property("longPressTime", &ClickEvent::longPressTime, &ClickEvent::longPressTime);
}

void RegisterClickEventDelegateLua(gh::lua::Binder& b) {
  b.Module("ClickEvent").CallbackKind<void(gh::GameObject*)>("VoidDelegate");
}

}  // namespace Game
