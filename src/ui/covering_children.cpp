/*
 * Stretches children along with a resized parent, which must already have its new size when this
 * is called.
 */
#include "ui/covering_children.h"

#include <cmath>

#include "platform/ui/gcomponent.h"

namespace Game {

void KeepChildrenCovering(gh::ui::GComponent& parent, float oldWidth, float oldHeight) {
  auto same = [](float a, float b) { return std::fabs(a - b) < 0.5f; };
  for (int i = 0; i < parent.numChildren(); ++i) {
    gh::ui::GObject* child = parent.GetChildAt(i);
    float w = child->width(), h = child->height();
    // Width and height are judged separately, so a full-width bar of smaller height changes only
    // its width.
    if (same(child->x(), 0) && same(w, oldWidth)) w = parent.width();
    if (same(child->y(), 0) && same(h, oldHeight)) h = parent.height();
    if (w != child->width() || h != child->height()) child->SetSize(w, h);
  }
}

}  // namespace Game
