/*
 * Reaches the framework's services through lookups that may each find nothing, in which case a
 * text comes back unchanged and a subscription call does nothing.
 */
#include "ui/ui_translation.h"

#include "platform/engine/world.h"
#include "platform/framework/language_module.h"
#include "platform/framework/plugin_framework.h"
#include "platform/framework/ui_module.h"
#include "platform/ui/toolkit.h"

namespace Game {

std::string TranslateUIText(std::string_view text) {
  // A null at one step of the chain falls through to the plain copy below, so callers need no
  // check of their own.
  if (gh::ui::Toolkit* toolkit = gh::ui::Toolkit::Instance())
    if (auto* framework = toolkit->world().Service<gh::PluginFramework>())
      if (const gh::LanguageModule* language = framework->languageModule())
        return language->Get(text);
  return std::string(text);
}

void SubscribeBranchChange(gh::ui::GObject& object, std::function<void()> handler) {
  if (gh::UIModule* ui = gh::UIModule::Instance())
    ui->SubscribeBranchChange(object, gh::Callback<void()>(std::move(handler)));
}

void UnsubscribeBranchChange(gh::ui::GObject& object) {
  if (gh::UIModule* ui = gh::UIModule::Instance()) ui->UnsubscribeBranchChange(object);
}

}  // namespace Game
