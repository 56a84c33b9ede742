#pragma once
// The toolkit has no size relations between a component and its children:
// host components that resize themselves over the screen (background,
// toast) keep the children that covered them covering them.
namespace gh::ui {
class GComponent;
}

namespace Game {

// Children that spanned `parent`'s old width (from x 0) take its new width,
// and likewise for the height.
void KeepChildrenCovering(gh::ui::GComponent& parent, float oldWidth, float oldHeight);

}  // namespace Game
