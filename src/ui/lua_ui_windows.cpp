// Lua bindings of the host's windows and toast (module "Game").
//
//   local toast = Game.UIToast.New()     -- the default toast's layout, held by the UI
//   toast.title = "saved"                -- a UI.ToastLabel (UI.GLabel) like any other
//   UI.GRoot.inst:AddChild(toast)        -- spans the UI's width
//
// The popups and the loading view are windows of the UI module ("confirm",
// "tips", "loading"): UI.UIModule.Show("confirm", UI.UILayer.Popup,
// {"text", onConfirm, onCancel}). Actions the host hands to windows reach
// scripts' window hooks as functions.
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/framework/ui_module.h"
#include "platform/lua/bind.h"
#include "platform/lua/payload.h"
#include "platform/ui/toolkit.h"
#include "ui/ui_toast.h"

namespace Game {
namespace {

// A toast that belongs to the toolkit until a script adds it somewhere.
UIToast& NewToast() {
  gh::ui::Toolkit* toolkit = gh::ui::Toolkit::Instance();
  if (!toolkit) throw std::runtime_error("the UI toolkit is not running");
  std::unique_ptr<gh::ui::GObject> made;
  if (gh::UIModule* ui = gh::UIModule::Instance(); ui && !ui->defaultToastUrl().empty()) {
    try {
      made = toolkit->packages().CreateObjectFromURL(ui->defaultToastUrl());
    } catch (const std::exception&) {
      made.reset();  // no layout: an empty toast
    }
    if (!dynamic_cast<UIToast*>(made.get())) made.reset();
  }
  if (!made) made = std::make_unique<UIToast>();
  auto& toast = static_cast<UIToast&>(toolkit->Hold(std::move(made)));
  toast.OnToastInit();
  return toast;
}

}  // namespace

void RegisterUIWindowsLua(gh::lua::Binder& b) {
  gh::lua::RegisterPayloadType<std::function<void()>>(b.context());
  b.Module("Game")
      .Class<UIToast, gh::ToastLabel>("UIToast")
      // UI objects belong to their tree, not to Lua: "New" hands out one the
      // toolkit holds, and takes no arguments.
      .Function("New", [](lua_State* L) -> int {
        if (lua_gettop(L) != 0) gh::lua::RaiseInvalidConstructorArguments(L, "Game.UIToast");
        gh::lua::Push(L, &NewToast());
        return 1;
      });
}

}  // namespace Game
