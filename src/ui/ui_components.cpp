/*
 * Makes the UI component classes known to the registry under the names and fields that templates
 * use, the font's through its own register function.
 */
#include "ui/ui_components.h"

#include "platform/engine/component_registry.h"
#include "platform/ui/ui_panel.h"
#include "ui/simple_bm_font.h"

namespace Game {

void RegisterUIComponents(gh::ComponentRegistry& registry) {
  registry.Register<gh::ui::UIPanel>("UIPanel")
      .Field("packageName", &gh::ui::UIPanel::packageName)
      .Field("componentName", &gh::ui::UIPanel::componentName)
      .Field("sortingOrder", &gh::ui::UIPanel::sortingOrder);
  RegisterSimpleBMFont(registry);
}

}  // namespace Game
