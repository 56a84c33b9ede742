#pragma once
// The framework's UI module: the toolkit of the running host, laid out in
// the screen's safe area, with the package loader, the window registry and
// its layers, the toast, full-screen placement and the branch-change
// notification of objects.
//
// Windows are registered by name (class, singleton flag, tag) and shown by
// name on a layer with arguments. A singleton has one instance; another
// window reuses a hidden instance of its name or makes a new one. Hidden
// windows stay until disposed (Dispose, DisposeByTag, DisposeAll).
//
// Toasts queue: one at a time on the toast layer, each for its duration
// (real time).
//
// Branch: the packages' current branch (a language's variants of items).
// A switch notifies the subscribed objects that are on stage; text fields
// subscribe while on stage to refresh themselves.
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/routine.h"
#include "platform/framework/language.h"
#include "platform/framework/package_loader.h"
#include "platform/framework/ui_window.h"
#include "platform/lua/callback.h"
#include "platform/ui/toolkit.h"

namespace gh {

class LanguageModule;
class World;

class UIModule {
 public:
  using WindowFactory = std::function<std::unique_ptr<UIWindow>(const WindowArgs& args)>;

  // `language` (may be null): the module switches the branch after each
  // change of language.
  UIModule(World& world, std::filesystem::path patchDirectory, LanguageModule* language = nullptr);
  ~UIModule();
  UIModule(const UIModule&) = delete;
  UIModule& operator=(const UIModule&) = delete;

  // The running module, or null.
  static UIModule* Instance();

  ui::Toolkit& toolkit() { return toolkit_; }
  ui::GRoot& root() { return toolkit_.root(); }
  World& world() const { return world_; }

  // The safe area in toolkit coordinates; the layers take its place and size.
  void Init(const ui::Rect& safeArea);
  const ui::Rect& safeArea() const { return safeArea_; }
  ui::GComponent& Layer(UILayer layer) { return *layers_[static_cast<size_t>(layer)].Get(); }

  // The package loader slot (a default loader is installed).
  void SetPackageLoader(std::unique_ptr<PackageLoader> loader);
  PackageLoader& packageLoader() { return *loader_; }
  ui::UIPackage& AddPackage(std::string_view name) { return toolkit_.packages().AddPackage(name); }
  ui::UIPackage& RetainPackage(std::string_view name) {
    return toolkit_.packages().RetainPackage(name);
  }

  // Windows.
  void RegisterWindow(std::string name, WindowFactory factory, bool singleton = false, int tag = 0);
  template <class T>
  void RegisterWindow(std::string name, bool singleton = false, int tag = 0) {
    RegisterWindow(
        std::move(name),
        [](const WindowArgs& args) -> std::unique_ptr<UIWindow> {
          if constexpr (std::is_constructible_v<T, const WindowArgs&>)
            return std::make_unique<T>(args);
          else
            return std::make_unique<T>();
        },
        singleton, tag);
  }
  bool IsRegistered(std::string_view name) const { return registry_.count(std::string(name)) > 0; }
  // std::invalid_argument for an unknown name; a synchronous window whose
  // layout cannot be made raises PackageError (an asynchronous one logs it
  // and is disposed).
  UIWindow& Show(std::string_view name, UILayer layer = UILayer::Normal, WindowArgs args = {});
  void Hide(std::string_view name);
  void Hide(UIWindow& window);
  void Dispose(std::string_view name);
  void Dispose(UIWindow& window);
  void DisposeByTag(int tag);
  void DisposeAll();
  // The first instance of that name (showing ones first), or null.
  UIWindow* Find(std::string_view name) const;
  std::vector<UIWindow*> Windows() const;

  // The frame of modal windows (a component URL; empty: a dimmed layer).
  std::string modalFrameUrl;

  // Toast: the default toast's component URL and class (a ToastLabel or subclass).
  void SetDefaultToast(std::string url, ui::ObjectCreator creator = {});
  const std::string& defaultToastUrl() const { return toastUrl_; }
  void ShowToast(std::string_view text, float seconds = 2.0f);
  ui::GObject* currentToast() const { return toast_.Get(); }
  size_t queuedToasts() const { return toastQueue_.size(); }

  // Sizes and places the object over the whole screen (whatever its parent).
  void MakeFullScreen(ui::GObject& object);

  // Branch-change notification, per object.
  void SubscribeBranchChange(ui::GObject& object, Callback<void()> handler);
  void UnsubscribeBranchChange(ui::GObject& object);
  void SwitchBranch(std::string_view branch);
  // The branch of a language (default: "uy" for Uyghur, "ar" for Arabic,
  // "en" for English, else "zh").
  void SetBranchOfLanguage(std::function<std::string(Language)> branchOf) {
    branchOf_ = std::move(branchOf);
  }
  std::string BranchOf(Language language) const;

  // Runs once a frame (frees disposed windows; the toolkit updates itself).
  void Update();

 private:
  struct Registration {
    WindowFactory factory;
    bool singleton = false;
    int tag = 0;
  };
  friend class UIWindow;
  void CreateUI(UIWindow& window);
  void Present(UIWindow& window, WindowArgs args);
  Routine OpenLater(ObjectRef<UIWindow> window);
  Routine RunToasts();
  Routine UpdateEachFrame();
  void Remove(UIWindow& window);

  World& world_;
  ui::Toolkit toolkit_;
  LanguageModule* language_;
  std::unique_ptr<PackageLoader> loader_;
  ui::Rect safeArea_;
  std::vector<ObjectRef<ui::GComponent>> layers_;
  std::map<std::string, Registration, std::less<>> registry_;
  std::vector<std::unique_ptr<UIWindow>> windows_;
  std::vector<std::unique_ptr<UIWindow>> disposedWindows_;
  std::string toastUrl_;
  struct Toast {
    std::string text;
    float seconds;
  };
  std::deque<Toast> toastQueue_;
  ObjectRef<ui::GObject> toast_;
  std::unique_ptr<ui::GObject> toastIdle_;  // the toast between two shows
  bool toastRunning_ = false;
  struct BranchSubscription {
    ObjectRef<ui::GObject> object;
    Callback<void()> handler;
  };
  std::map<std::uint64_t, BranchSubscription> branchSubscribers_;
  std::function<std::string(Language)> branchOf_;
};

}  // namespace gh
