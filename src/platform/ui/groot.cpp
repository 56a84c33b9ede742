/*
 * Keeps one modal-wait component above the root's other children. ShowModalWait creates it and
 * modalWait_ remembers it, which AddChildAt consults to place later children beneath it until
 * CloseModalWait.
 */
#include "platform/ui/groot.h"

#include "platform/log/logger.h"
#include "platform/ui/package_registry.h"
#include "platform/ui/toolkit.h"

namespace gh::ui {

GRoot::GRoot() {
  SetType(ObjectType::Root);
  name = "GRoot";
  SetOnStage(true);
}

GObject& GRoot::AddChildAt(std::unique_ptr<GObject> child, int index) {
  // With the wait at index 3, a child asked for at 5 goes in at 3 and pushes the wait to 4.
  if (GObject* wait = modalWait_.Get(); wait && wait != child.get())
    index = std::min(index, std::max(0, GetChildIndex(*wait)));
  return GComponent::AddChildAt(std::move(child), index);
}

void GRoot::ShowModalWait() {
  if (modalWait_) return;
  Toolkit* toolkit = Toolkit::Instance();
  if (!toolkit || toolkit->config().globalModalWaiting.empty()) return;
  try {
    auto wait = toolkit->packages().CreateObjectFromURL(toolkit->config().globalModalWaiting);
    wait->SetSize(width(), height());
    GObject& added = GComponent::AddChildAt(std::move(wait), numChildren());
    // Set only once the component is in the tree, so a failed creation leaves it empty and a later
    // call tries again.
    modalWait_ = &added;
  } catch (const std::exception& e) {
    Logger("UI").Warning("modal wait: {0}", e.what());
  }
}

void GRoot::CloseModalWait() {
  if (GObject* wait = modalWait_.Get()) wait->Dispose();
  modalWait_.Reset();
}

}  // namespace gh::ui
