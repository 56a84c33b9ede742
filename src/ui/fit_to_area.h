#pragma once
// The host's packages are drawn for one design size: full-screen views
// (start screen, loading view) at 1920x1080, popups smaller. The toolkit
// lays out in screen pixels, so these views are scaled as a whole into the
// area they are shown in, keeping their proportions, and centred there;
// their ScreenBackground children still cover the whole screen.
namespace gh::ui {
class GObject;
}

namespace Game {

enum class FitMode {
  Fill,        // scaled up or down to the largest size that fits
  ShrinkOnly,  // kept at design size unless it does not fit
};

// Scales `view` uniformly to fit an area of `width` x `height` (in its
// parent's coordinates, from 0,0) and centres it there.
void FitToArea(gh::ui::GObject& view, float width, float height, FitMode mode);

}  // namespace Game
