#pragma once
// Windows of the UI module: a layout (a package component) shown on a
// layer, with the hooks a window class overrides, called in this order over
// its life:
//   the constructor, with the arguments of the first show;
//   OnUIInit, once the layout exists (after its dependent packages are added);
//   SetData(args), with the arguments of each show;
//   OnShown, at every show;
//   OnHidden, at every hide;
//   OnDispose, when the window is destroyed.
// An asynchronous window makes its layout in the next frame (or later), a
// synchronous one at once. A modal window shows its content inside a frame
// (the UI module's modal frame component, or a dimmed full-screen layer)
// that takes every touch; a click on the frame outside the content hides
// the window when closeOnFrameClick is set.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/object.h"
#include "platform/ui/gcomponent.h"

namespace gh {

class UIModule;

using WindowArgs = std::vector<std::any>;

// Bottom to top; loading views cover everything else.
enum class UILayer { Background = 0, Normal = 1, Popup = 2, Toast = 3, Loading = 4 };
inline constexpr int kUILayerCount = 5;

enum class WindowOpen { Async, Sync };

struct WindowSpec {
  std::string layoutUrl;
  std::vector<std::string> dependentPackages;
  WindowOpen open = WindowOpen::Async;
  bool closeOnFrameClick = true;
};

class UIWindow : public Object {
 public:
  explicit UIWindow(WindowSpec spec) : spec_(std::move(spec)) {}
  ~UIWindow() override;

  const WindowSpec& spec() const { return spec_; }
  const std::string& name() const { return name_; }
  int tag() const { return tag_; }
  UILayer layer() const { return layer_; }
  UIModule* module() const { return module_; }
  // The layout, once made.
  ui::GComponent* contentPane() const { return content_.Get(); }
  // What the layer shows (the layout, or its modal frame).
  ui::GComponent* view() const { return view_.Get(); }
  bool isCreated() const { return created_; }
  bool isShowing() const { return showing_; }
  bool isDisposed() const { return disposed_; }

  void Hide();
  void Dispose();

  // Calls `action` on clicks of `target`; a null target binds nothing.
  // Bindings go with the window.
  void BindClick(ui::GObject* target, std::function<void()> action);

  // The window modal wait (UIConfig::windowModalWaiting) over the content.
  void ShowModalWait();
  void CloseModalWait();

 protected:
  virtual void OnUIInit() {}
  virtual void SetData(const WindowArgs& args) { (void)args; }
  virtual void OnShown() {}
  virtual void OnHidden() {}
  virtual void OnDispose() {}
  // Wraps the layout into what the layer shows (modal windows add their frame).
  virtual std::unique_ptr<ui::GComponent> MakeView(std::unique_ptr<ui::GComponent> content) {
    return content;
  }

  WindowSpec spec_;

 private:
  friend class UIModule;
  std::string name_;
  int tag_ = 0;
  UILayer layer_ = UILayer::Normal;
  UIModule* module_ = nullptr;
  ObjectRef<ui::GComponent> content_;
  ObjectRef<ui::GComponent> view_;
  std::unique_ptr<ui::GObject> hiddenView_;  // the view while the window is hidden
  ObjectRef<ui::GObject> modalWait_;
  std::vector<std::string> heldPackages_;
  std::vector<ObjectRef<ui::GObject>> bound_;
  WindowArgs pendingArgs_;
  bool created_ = false;
  bool opening_ = false;
  bool showing_ = false;
  bool disposed_ = false;
};

class UIModalWindow : public UIWindow {
 public:
  explicit UIModalWindow(WindowSpec spec) : UIWindow(std::move(spec)) {}
  ui::GComponent* frame() const { return view(); }

 protected:
  std::unique_ptr<ui::GComponent> MakeView(std::unique_ptr<ui::GComponent> content) override;
};

}  // namespace gh
