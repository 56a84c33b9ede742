#pragma once
// Component classes of the UI helpers that templates may name:
//   "UIPanel"       packageName, componentName, sortingOrder (a package
//                   component shown on the UI root)
//   "SimpleBMFont"  LetterAtlas, Renderers (simple_bm_font.h)
namespace gh {
class ComponentRegistry;
}

namespace Game {

void RegisterUIComponents(gh::ComponentRegistry& registry);

}  // namespace Game
