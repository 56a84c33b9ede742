// Lua bindings of the framework's UI module, in the module "UI": windows,
// their layers, the toast and full-screen placement.
//
//   UI.UIModule.RegisterWindow("hello", "ui://Demo/Hello", {"Demo"}, {
//     OnUIInit = function(self, window) ... end,      -- each hook is optional
//     SetData = function(self, window, args) ... end,
//     OnShown = function(self, window) end, OnHidden = ..., OnDispose = ...,
//   }, true --[[sync]], true --[[modal]])
//   local w = UI.UIModule.Show("hello", UI.UILayer.Popup, {"some", "args"})
//   w:BindClick(w.contentPane:GetChild("close"), function() w:Hide() end)
//   UI.UIModule.ShowToast("saved")
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/framework/lua_ui_module.h"
#include "platform/framework/toast_label.h"
#include "platform/framework/ui_module.h"
#include "platform/lua/bind.h"

namespace gh {
namespace {

// Called inside the bound functions and not while binding, so RegisterUIModuleLua can run before
// the UI module exists. A script that calls too early gets the exception.
UIModule& Running() {
  UIModule* module = UIModule::Instance();
  if (!module) throw std::runtime_error("the UI module is not running");
  return *module;
}

// A window whose hooks are functions of a Lua table, called as
// hook(table, window, ...).
template <class Base>
class LuaWindow : public Base {
 public:
  // The peer table comes from RegisterWindow and is shared by all windows made from that
  // registration. Values a hook stores in self are therefore common to them; the window argument
  // tells them apart.
  LuaWindow(WindowSpec spec, std::shared_ptr<lua::TableRef> peer)
      : Base(std::move(spec)), peer_(std::move(peer)) {}

 protected:
  void OnUIInit() override { Call("OnUIInit"); }
  // Separate from Call because this hook takes the window's arguments as a third parameter. A
  // table without SetData ignores them.
  void SetData(const WindowArgs& args) override {
    if (lua::FunctionRef f = peer_->GetFunction("SetData"))
      f.Call(*peer_, static_cast<UIWindow*>(this), args);
  }
  void OnShown() override { Call("OnShown"); }
  void OnHidden() override { Call("OnHidden"); }
  void OnDispose() override { Call("OnDispose"); }

 private:
  // Asks the table for the hook at each call instead of storing the function, and does nothing
  // when there is none. The cast to UIWindow* is needed because that is the class bound for
  // scripts below; LuaWindow itself is unknown to Lua.
  void Call(const char* hook) {
    if (lua::FunctionRef f = peer_->GetFunction(hook)) f.Call(*peer_, static_cast<UIWindow*>(this));
  }
  // Owned jointly with the registered factory, so the table stays referenced while either the
  // factory or a window is left.
  std::shared_ptr<lua::TableRef> peer_;
};

}  // namespace

// Fills the Lua module "UI" with the layer enumeration, the window and toast classes and the
// static UIModule functions. Optional parameters stand last in each function, and a script that
// omits them gets the value_or default given here.
void RegisterUIModuleLua(lua::Binder& b) {
  lua::ModuleBuilder ui = b.Module("UI");
  ui.Enum<UILayer>("UILayer", {{"Background", UILayer::Background},
                               {"Normal", UILayer::Normal},
                               {"Popup", UILayer::Popup},
                               {"Toast", UILayer::Toast},
                               {"Loading", UILayer::Loading}});
  ui.Class<UIWindow>("UIWindow")
      .Property("name", [](UIWindow& w) { return w.name(); })
      .Property("tag", &UIWindow::tag)
      .Property("contentPane", &UIWindow::contentPane)
      .Property("view", &UIWindow::view)
      .Property("isShowing", &UIWindow::isShowing)
      .Property("isCreated", &UIWindow::isCreated)
      .Function("Hide", &UIWindow::Hide)
      .Function("Dispose", &UIWindow::Dispose)
      .Function("BindClick", [](UIWindow& w, ui::GObject* target, Callback<void()> action) {
        // The lambda holds its own copy of the callback, so the Lua function stays available after
        // BindClick returns.
        w.BindClick(target, [action] { action(); });
      });
  // Adds no members of its own; naming GLabel as the base gives scripts what is bound for that
  // class.
  ui.Class<ToastLabel, ui::GLabel>("ToastLabel");
  ui.StaticClass("UIModule")
      .Function("RegisterWindow",
                [](std::string name, std::string layout, std::vector<std::string> packages,
                   lua::TableRef peer, std::optional<bool> sync, std::optional<bool> modal,
                   std::optional<bool> singleton, std::optional<int> tag) {
                  // A call that ends after the table and sync = true gives a Sync, non-modal,
                  // non-singleton window with tag 0. Without sync the window opens Async.
                  WindowSpec spec{std::move(layout), std::move(packages),
                                  sync.value_or(false) ? WindowOpen::Sync : WindowOpen::Async,
                                  true};
                  // Moved into a shared pointer because the factory can build several windows, and
                  // all of them must refer to the same table.
                  auto shared = std::make_shared<lua::TableRef>(std::move(peer));
                  bool isModal = modal.value_or(false);
                  // The factory runs when a window is needed, not here, so it captures spec, table
                  // and modality by value. It ignores the arguments it is given; scripts read them
                  // in their SetData hook.
                  Running().RegisterWindow(
                      std::move(name),
                      [spec, shared, isModal](const WindowArgs&) -> std::unique_ptr<UIWindow> {
                        // Modality is a matter of the C++ base class, so it is fixed when the
                        // window is built and needs two instantiations of the template.
                        if (isModal)
                          return std::make_unique<LuaWindow<UIModalWindow>>(spec, shared);
                        return std::make_unique<LuaWindow<UIWindow>>(spec, shared);
                      },
                      singleton.value_or(false), tag.value_or(0));
                })
      .Function("IsRegistered", [](std::string_view name) { return Running().IsRegistered(name); })
      .Function("Show",
                [](std::string_view name, std::optional<UILayer> layer,
                   std::optional<WindowArgs> args) -> UIWindow& {
                  // Without a layer the window goes to Normal; without arguments it gets an empty
                  // WindowArgs, so SetData never has to deal with a missing list.
                  return Running().Show(name, layer.value_or(UILayer::Normal),
                                        args.value_or(WindowArgs{}));
                })
      .Function("Hide", [](std::string_view name) { Running().Hide(name); })
      .Function("Dispose", [](std::string_view name) { Running().Dispose(name); })
      .Function("DisposeByTag", [](int tag) { Running().DisposeByTag(tag); })
      .Function("Find", [](std::string_view name) { return Running().Find(name); })
      .Function("ShowToast",
                [](std::string_view text, std::optional<float> seconds) {
                  // A toast stays two seconds unless the script says otherwise.
                  Running().ShowToast(text, seconds.value_or(2.0f));
                })
      .Function("SetDefaultToast",
                [](std::string url) { Running().SetDefaultToast(std::move(url)); })
      .Function("RetainPackage", [](std::string_view name) { Running().RetainPackage(name); })
      .Function("AddPackage", [](std::string_view name) { Running().AddPackage(name); })
      .Function("MakeFullScreen", [](ui::GObject& o) { Running().MakeFullScreen(o); })
      .Function("SwitchBranch", [](std::string_view branch) { Running().SwitchBranch(branch); })
      .StaticProperty(
          "modalFrameUrl", [] { return Running().modalFrameUrl; },
          [](std::string url) { Running().modalFrameUrl = std::move(url); })
      .StaticProperty("currentToast", [] { return Running().currentToast(); });
}

}  // namespace gh
