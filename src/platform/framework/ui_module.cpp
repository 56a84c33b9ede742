/*
 * Opens, hides and disposes windows, shows toasts one after another and switches the UI to the
 * language's branch. Show picks or makes a window, CreateUI builds its view, at once or a frame
 * later through OpenLater, and Present puts it on a layer. A view is owned by its layer while
 * showing and by the window's hiddenView_ otherwise. windows_ owns the live windows; a disposed
 * one waits in disposedWindows_ until the next Update. All routines start with the module as
 * owner, so the destructor can stop them.
 */
#include "platform/framework/ui_module.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/world.h"
#include "platform/framework/language_module.h"
#include "platform/framework/toast_label.h"
#include "platform/log/logger.h"
#include "platform/ui/groot.h"
#include "platform/ui/package_error.h"

namespace gh {

namespace {
UIModule* instance = nullptr;
const Logger& UiModuleLog() {
  static const Logger logger("UI");
  return logger;
}
constexpr const char* kLayerNames[kUILayerCount] = {"Background", "Normal", "Popup", "Toast",
                                                    "Loading"};
}  // namespace

UIModule::UIModule(World& world, std::filesystem::path patchDirectory, LanguageModule* language)
    : world_(world), toolkit_(world), language_(language) {
  if (!instance) instance = this;
  auto loader = std::make_unique<PackageLoader>();
  loader->SetPatchDirectory(std::move(patchDirectory));
  loader_ = std::move(loader);
  toolkit_.packages().SetSource(loader_.get());
  // Later children lie in front, so the loading layer covers toasts, and these cover popups.
  for (int i = 0; i < kUILayerCount; ++i) {
    auto layer = std::make_unique<ui::GComponent>();
    layer->name = std::string("Layer") + kLayerNames[i];
    layers_.emplace_back(static_cast<ui::GComponent*>(&root().AddChild(std::move(layer))));
  }
  Init({0, 0, root().width(), root().height()});
  if (language_) language_->AddChangeStep(this, [this](Language l) { SwitchBranch(BranchOf(l)); });
  world_.routines().Start(UpdateEachFrame(), this);
}

UIModule::~UIModule() {
  // Routines stop first so none touches a window being disposed. The instance is cleared last, so
  // Instance() still works in the windows' OnDispose.
  world_.routines().StopAll(this);
  if (language_) language_->RemoveChangeStep(this);
  DisposeAll();
  disposedWindows_.clear();
  if (instance == this) instance = nullptr;
}

UIModule* UIModule::Instance() {
  return instance;
}

void UIModule::Init(const ui::Rect& safeArea) {
  safeArea_ = safeArea;
  for (auto& layer : layers_)
    if (ui::GComponent* l = layer.Get()) {
      l->SetPosition(safeArea.x, safeArea.y);
      l->SetSize(safeArea.width, safeArea.height);
    }
}

void UIModule::SetPackageLoader(std::unique_ptr<PackageLoader> loader) {
  if (!loader) loader = std::make_unique<PackageLoader>();
  // The patch directory is carried over while the old loader still exists. The registry gets a
  // plain pointer, so SetSource has to follow every change of loader_.
  loader->SetPatchDirectory(loader_->patchDirectory());
  loader_ = std::move(loader);
  toolkit_.packages().SetSource(loader_.get());
}

void UIModule::RegisterWindow(std::string name, WindowFactory factory, bool singleton, int tag) {
  if (!factory) throw std::invalid_argument("RegisterWindow: no window class for '" + name + "'");
  registry_[std::move(name)] = Registration{std::move(factory), singleton, tag};
}

UIWindow* UIModule::Find(std::string_view name) const {
  UIWindow* hidden = nullptr;
  for (const auto& w : windows_)
    if (w->name_ == name && !w->disposed_) {
      if (w->showing_ || w->opening_) return w.get();
      if (!hidden) hidden = w.get();
    }
  return hidden;
}

std::vector<UIWindow*> UIModule::Windows() const {
  std::vector<UIWindow*> all;
  for (const auto& w : windows_)
    if (!w->disposed_) all.push_back(w.get());
  return all;
}

UIWindow& UIModule::Show(std::string_view name, UILayer layer, WindowArgs args) {
  auto it = registry_.find(name);
  if (it == registry_.end())
    throw std::invalid_argument("unknown window '" + std::string(name) + "'");
  const Registration& reg = it->second;
  UIWindow* window = nullptr;
  for (const auto& w : windows_) {
    if (w->name_ != name || w->disposed_) continue;
    // A singleton reuses its live window even while it shows. Others reuse only an idle one: two
    // shows give two windows, and after hiding one a third show takes that one again.
    if (reg.singleton || (!w->showing_ && !w->opening_)) {
      window = w.get();
      break;
    }
  }
  if (!window) {
    std::unique_ptr<UIWindow> made = reg.factory(args);
    if (!made)
      throw std::invalid_argument("window class of '" + std::string(name) + "' made nothing");
    made->name_ = std::string(name);
    made->tag_ = reg.tag;
    made->module_ = this;
    window = made.get();
    windows_.push_back(std::move(made));
  }
  window->layer_ = layer;
  if (window->created_) {
    Present(*window, std::move(args));
  } else if (window->spec_.open == WindowOpen::Sync) {
    try {
      CreateUI(*window);
    } catch (...) {
      Dispose(*window);
      throw;
    }
    Present(*window, std::move(args));
  } else {
    // A second Show before the window opens only replaces layer and arguments; the routine already
    // waiting uses the latest.
    window->pendingArgs_ = std::move(args);
    if (!window->opening_) {
      window->opening_ = true;
      world_.routines().Start(OpenLater(ObjectRef<UIWindow>(window)), this);
    }
  }
  return *window;
}

Routine UIModule::OpenLater(ObjectRef<UIWindow> ref) {
  co_await NextFrame{};
  UIWindow* window = ref.Get();
  // Hide cancels by clearing opening_, and Dispose ends it too. After a hide and a new show in one
  // frame two routines wait; the first clears the flag, so the second does nothing.
  if (!window || window->disposed_ || !window->opening_) co_return;
  window->opening_ = false;
  try {
    CreateUI(*window);
  } catch (const std::exception& e) {
    UiModuleLog().Error("window {0}: {1}", window->name_, e.what());
    Dispose(*window);
    co_return;
  }
  Present(*window, std::move(window->pendingArgs_));
}

void UIModule::CreateUI(UIWindow& window) {
  ui::PackageRegistry& packages = toolkit_.packages();
  for (const std::string& dep : window.spec_.dependentPackages) {
    packages.AddPackage(dep);
    // Noted only after AddPackage returned, so Dispose removes just the packages that were added.
    window.heldPackages_.push_back(dep);
  }
  std::unique_ptr<ui::GObject> made = packages.CreateObjectFromURL(window.spec_.layoutUrl);
  auto* content = dynamic_cast<ui::GComponent*>(made.get());
  if (!content)
    throw ui::PackageError("window layout '" + window.spec_.layoutUrl + "' is not a component");
  // Ownership is let go only after the type check, so a layout of the wrong type is freed by the
  // throw.
  made.release();
  window.content_ = content;
  std::unique_ptr<ui::GComponent> view = window.MakeView(std::unique_ptr<ui::GComponent>(content));
  window.view_ = view.get();
  window.hiddenView_ = std::move(view);
  window.created_ = true;
  window.OnUIInit();
}

void UIModule::Present(UIWindow& window, WindowArgs args) {
  ObjectRef<UIWindow> ref(&window);
  window.SetData(args);
  // The window may have been disposed during SetData.
  if (!ref || window.disposed_) return;
  ui::GComponent& layer = Layer(window.layer_);
  // An empty hiddenView_ with a live view means the window already sits on a layer: it moves to
  // the new layer or to the front.
  if (window.hiddenView_) {
    layer.AddChild(std::move(window.hiddenView_));
  } else if (ui::GComponent* view = window.view_.Get()) {
    if (view->parent() != &layer)
      layer.AddChild(*view);
    else
      layer.SetChildIndex(*view, layer.numChildren() - 1);  // to the front
  }
  if (ui::GComponent* view = window.view_.Get()) view->SetVisible(true);
  window.showing_ = true;
  window.OnShown();
}

void UIModule::Hide(std::string_view name) {
  for (const auto& w : windows_)
    if (w->name_ == name && (w->showing_ || w->opening_)) Hide(*w);
}

void UIModule::Hide(UIWindow& window) {
  window.opening_ = false;
  if (!window.showing_) return;
  window.showing_ = false;
  if (ui::GComponent* view = window.view_.Get())
    if (ui::GComponent* parent = view->parent()) window.hiddenView_ = parent->RemoveChild(*view);
  window.OnHidden();
}

void UIModule::Dispose(std::string_view name) {
  // Collected first, because Dispose erases from windows_. The pointers stay valid, since deletion
  // waits for the next Update.
  std::vector<UIWindow*> matching;
  for (const auto& w : windows_)
    if (w->name_ == name) matching.push_back(w.get());
  for (UIWindow* w : matching) Dispose(*w);
}

void UIModule::Dispose(UIWindow& window) {
  if (window.disposed_) return;
  Hide(window);
  // Set before OnDispose, so a Dispose call from there returns at once.
  window.disposed_ = true;
  window.OnDispose();
  // Bound objects that still live would otherwise keep a click handler keyed to the dead window.
  for (auto& bound : window.bound_)
    if (ui::GObject* o = bound.Get()) o->onClick().Remove(CallbackId{&window, nullptr, 0});
  window.bound_.clear();
  if (ui::GComponent* view = window.view_.Get()) view->Dispose();
  window.hiddenView_.reset();
  for (const std::string& dep : window.heldPackages_) toolkit_.packages().RemovePackage(dep);
  window.heldPackages_.clear();
  Remove(window);
}

void UIModule::Remove(UIWindow& window) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const auto& w) { return w.get() == &window; });
  if (it == windows_.end()) return;
  window.LifetimeToken()->alive = false;
  // Deleted at the next frame: the window may be disposing from its own click.
  disposedWindows_.push_back(std::move(*it));
  windows_.erase(it);
}

void UIModule::DisposeByTag(int tag) {
  std::vector<UIWindow*> matching;
  for (const auto& w : windows_)
    if (w->tag_ == tag) matching.push_back(w.get());
  for (UIWindow* w : matching) Dispose(*w);
}

void UIModule::DisposeAll() {
  while (!windows_.empty()) Dispose(*windows_.back());
}

void UIModule::SetDefaultToast(std::string url, ui::ObjectCreator creator) {
  if (creator) toolkit_.factory().SetPackageItemExtension(url, std::move(creator));
  toastUrl_ = std::move(url);
}

void UIModule::ShowToast(std::string_view text, float seconds) {
  toastQueue_.push_back({std::string(text), seconds});
  // One routine serves the queue: two toasts of 2 seconds asked together show one after the other
  // for about 4.
  if (!toastRunning_) {
    toastRunning_ = true;
    world_.routines().Start(RunToasts(), this);
  }
}

Routine UIModule::RunToasts() {
  while (!toastQueue_.empty()) {
    Toast next = std::move(toastQueue_.front());
    toastQueue_.pop_front();
    ui::GObject* toast = toast_.Get();
    // toast_ only refers to the object; the layer owns it while shown, toastIdle_ in between. It
    // is made, and OnToastInit called, again only if it was destroyed.
    std::unique_ptr<ui::GObject> made;
    if (!toast) {
      try {
        made = toolkit_.packages().CreateObjectFromURL(toastUrl_);
      } catch (const std::exception& e) {
        UiModuleLog().Error("toast: {0}", e.what());
        continue;
      }
      toast = made.get();
      toast_ = toast;
      if (auto* label = dynamic_cast<ToastLabel*>(toast)) label->OnToastInit();
    } else {
      made = std::move(toastIdle_);
    }
    toast->SetText(next.text);
    ui::GComponent& layer = Layer(UILayer::Toast);
    if (made) layer.AddChild(std::move(made));
    // The layer may be shifted by the safe area, so the screen corner is converted. With the layer
    // at x 50, a root 1000 wide and a toast of 200, x is -50 + 400 = 350, which is 400 on screen.
    Vec2 origin = layer.GlobalToLocal({0, 0});
    toast->SetPosition(origin.x + (root().width() - toast->width()) / 2,
                       origin.y + (root().height() - toast->height()) / 2);
    co_await RealSeconds{next.seconds};
    // The toast may have been destroyed during the wait, so the reference is read anew.
    if (ui::GObject* shown = toast_.Get())
      if (ui::GComponent* parent = shown->parent()) toastIdle_ = parent->RemoveChild(*shown);
  }
  toastRunning_ = false;
}

// With a parent at (100, 0) scaled by 0.5 and a root of 1000 by 500, the corners become (-200, 0)
// and (1800, 1000), so the object gets 2000 by 1000.
void UIModule::MakeFullScreen(ui::GObject& object) {
  Vec2 origin{0, 0}, corner{root().width(), root().height()};
  if (ui::GComponent* parent = object.parent()) {
    // In the parent's units, which a scaled parent changes.
    origin = parent->GlobalToLocal(origin);
    corner = parent->GlobalToLocal(corner);
  }
  object.SetPosition(origin.x, origin.y);
  object.SetSize(corner.x - origin.x, corner.y - origin.y);
}

void UIModule::SubscribeBranchChange(ui::GObject& object, Callback<void()> handler) {
  // One handler per object: subscribing again replaces it.
  branchSubscribers_[object.InstanceId()] = {ObjectRef<ui::GObject>(&object), std::move(handler)};
}

void UIModule::UnsubscribeBranchChange(ui::GObject& object) {
  branchSubscribers_.erase(object.InstanceId());
}

void UIModule::SwitchBranch(std::string_view branch) {
  toolkit_.packages().SetBranch(branch);
  // Handlers may change the subscriptions, so they are copied out before any runs, and each object
  // is checked again in case an earlier handler removed it. Objects off the stage are skipped but
  // stay subscribed.
  std::vector<std::pair<ObjectRef<ui::GObject>, Callback<void()>>> due;
  for (auto it = branchSubscribers_.begin(); it != branchSubscribers_.end();) {
    if (!it->second.object) {
      it = branchSubscribers_.erase(it);  // gone: its subscription goes too
      continue;
    }
    if (it->second.object->onStage()) due.emplace_back(it->second.object, it->second.handler);
    ++it;
  }
  for (auto& [object, handler] : due)
    if (object && object->onStage()) handler();
}

std::string UIModule::BranchOf(Language language) const {
  if (branchOf_) return branchOf_(language);
  switch (language) {
    case Language::Uyghur:
      return "uy";
    case Language::Arabic:
      return "ar";
    case Language::English:
      return "en";
    default:
      return "zh";
  }
}

void UIModule::Update() {
  disposedWindows_.clear();
}

// Runs until the destructor's StopAll.
Routine UIModule::UpdateEachFrame() {
  for (;;) {
    co_await NextFrame{};
    Update();
  }
}

}  // namespace gh
