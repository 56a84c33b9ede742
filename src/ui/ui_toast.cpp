/*
 * Stretches the toast to the root's width when it is added to the stage, once initialised, and
 * logs its title.
 */
#include "ui/ui_toast.h"

#include "platform/log/logger.h"
#include "platform/ui/groot.h"
#include "platform/ui/toolkit.h"
#include "ui/covering_children.h"

namespace Game {

void UIToast::OnToastInit() {
  ToastLabel::OnToastInit();
  toastInitialised_ = true;
}

void UIToast::HandleAddedToStage() {
  ToastLabel::HandleAddedToStage();
  if (!toastInitialised_) return;
  if (gh::ui::Toolkit* toolkit = gh::ui::Toolkit::Instance()) {
    // The old size must be taken before SetWidth, as it tells which children covered the toast.
    float w = width(), h = height();
    SetWidth(toolkit->root().width());
    KeepChildrenCovering(*this, w, h);
  }
  gh::Logger("UI").Info("toast: {0}", title());
}

}  // namespace Game
