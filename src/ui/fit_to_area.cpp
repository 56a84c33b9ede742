#include "ui/fit_to_area.h"

#include <algorithm>

#include "platform/ui/gcomponent.h"
#include "ui/screen_background.h"

namespace Game {

void FitToArea(gh::ui::GObject& view, float width, float height, FitMode mode) {
  const float w = view.width(), h = view.height();
  if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
  float scale = std::min(width / w, height / h);
  if (mode == FitMode::ShrinkOnly) scale = std::min(scale, 1.0f);
  view.SetScale(scale, scale);
  // The toolkit scales around the pivot: place the scaled box, not the
  // design one, in the middle.
  const float px = view.pivot().x * w, py = view.pivot().y * h;
  view.SetPosition((width - w * scale) / 2 - px * (1 - scale),
                   (height - h * scale) / 2 - py * (1 - scale));
  // A background that already covered the screen was stretched under the
  // old scale; one added later stretches itself under the new one.
  if (!view.onStage()) return;
  if (auto* com = dynamic_cast<gh::ui::GComponent*>(&view))
    for (int i = 0; i < com->numChildren(); ++i)
      if (auto* background = dynamic_cast<ScreenBackground*>(com->GetChildAt(i)))
        background->MakeFullScreenExt();
}

}  // namespace Game
