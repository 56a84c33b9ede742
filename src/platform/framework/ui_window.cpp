/*
 * Passes hiding and disposal on to the owning module, and adds click bindings and a waiting view
 * to the window's content. For a modal window it also builds the view that goes on the layer: the
 * layout becomes the centred child of a frame, and clicks that bubble up to the frame decide
 * whether the window closes. The frame takes its size from the layer, so the module must have its
 * layers in place before a modal view is made.
 */
#include "platform/framework/ui_window.h"

#include "platform/framework/ui_module.h"
#include "platform/log/logger.h"
#include "platform/ui/gimage.h"
#include "platform/ui/groot.h"
#include "platform/ui/package_registry.h"

namespace gh {

UIWindow::~UIWindow() = default;

void UIWindow::Hide() {
  if (module_) module_->Hide(*this);
}

void UIWindow::Dispose() {
  if (module_) module_->Dispose(*this);
}

void UIWindow::BindClick(ui::GObject* target, std::function<void()> action) {
  // An empty action is refused here, since calling an empty std::function at the click would
  // throw.
  if (!target || !action) return;
  target->onClick().Add(
      ui::EventCallback0([action = std::move(action)] { action(); }, CallbackId{this, nullptr, 0}));
  bound_.emplace_back(target);
}

void UIWindow::ShowModalWait() {
  ui::GComponent* content = contentPane();
  // A second call while a wait is up adds nothing, so CloseModalWait has one object to dispose.
  if (!content || modalWait_ || !module_) return;
  const std::string& url = module_->toolkit().config().windowModalWaiting;
  if (url.empty()) return;
  try {
    auto wait = module_->toolkit().packages().CreateObjectFromURL(url);
    wait->SetSize(content->width(), content->height());
    modalWait_ = &content->AddChild(std::move(wait));
  } catch (const std::exception& e) {
    Logger("UI").Warning("window modal wait: {0}", e.what());
  }
}

void UIWindow::CloseModalWait() {
  if (ui::GObject* wait = modalWait_.Get()) wait->Dispose();
  modalWait_.Reset();
}

std::unique_ptr<ui::GComponent> UIModalWindow::MakeView(std::unique_ptr<ui::GComponent> content) {
  std::unique_ptr<ui::GComponent> frame;
  if (module() && !module()->modalFrameUrl.empty()) {
    auto made = module()->toolkit().packages().CreateObjectFromURL(module()->modalFrameUrl);
    if (auto* com = dynamic_cast<ui::GComponent*>(made.get())) {
      // Ownership moves only once the cast has succeeded. Otherwise `made` destroys the object at
      // the end of its block and the dimmed layer below is used.
      made.release();
      frame.reset(com);
    }
  }
  if (!frame) {
    frame = std::make_unique<ui::GComponent>();
    auto& dim = frame->Add<ui::GGraph>();
    dim.name = "modalLayer";
    dim.SetColor(module() ? module()->toolkit().config().modalLayerColor : Color{0, 0, 0, 0.4f});
  }
  frame->name = "modalFrame";
  frame->SetOpaque(true);
  ui::GComponent& safe = module()->Layer(layer());
  frame->SetSize(safe.width(), safe.height());
  if (ui::GObject* dim = frame->GetChild("modalLayer"))
    dim->SetSize(frame->width(), frame->height());
  ui::GComponent& c = static_cast<ui::GComponent&>(frame->AddChild(std::move(content)));
  c.Center();
  ObjectRef<ui::GComponent> contentRef(&c);
  frame->onClick().Add([this, contentRef](const ui::EventContextPtr& context) {
    if (!spec_.closeOnFrameClick) return;
    // Walks from the clicked object up through its parents. A button in the content meets the
    // content and returns; the dimmed layer never meets it, so the window hides.
    for (ui::GObject* o = context->initiator.Get(); o; o = o->parent())
      if (o == contentRef.Get()) return;  // a click on the content
    Hide();
  });
  return frame;
}

}  // namespace gh
