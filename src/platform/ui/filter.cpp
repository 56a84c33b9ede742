/*
 * Ties a blur filter to its target: taking one requests painting mode and listens for paintings,
 * and Dispose undoes both.
 */
#include "platform/ui/filter.h"

#include "platform/ui/display_object.h"

namespace gh::ui {

void BlurFilter::SetTarget(DisplayObject* target) {
  if (target == target_) return;
  Dispose();
  target_ = target;
  if (!target_) return;
  target_->EnterPaintingMode();
  target_->onPaint.Add(Callback<void()>([this] { OnPaint(); }, CallbackId{this, nullptr, 0}));
}

void BlurFilter::Dispose() {
  if (!target_) return;
  // The id must equal the one given in SetTarget, or the listener stays behind.
  target_->onPaint.Remove(CallbackId{this, nullptr, 0});
  target_->LeavePaintingMode();
  target_ = nullptr;
}

void BlurFilter::OnPaint() {
  if (blurSize < 0.01f) return;
  ++blurredPaints_;
}

}  // namespace gh::ui
