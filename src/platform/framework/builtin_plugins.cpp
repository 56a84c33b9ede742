/*
 * Creates and releases the language and UI modules and supplies the start step of the built-in
 * plug-ins. CreateModule builds a module once and has to run before module() returns anything. The
 * UI module is handed whatever languageModule() returns at that moment, so the order of creation
 * matters. The start routines wait for nothing and finish in one go.
 */
#include "platform/framework/builtin_plugins.h"

#include "platform/framework/language_module.h"
#include "platform/framework/plugin_framework.h"
#include "platform/framework/ui_module.h"

namespace gh {

// Defaulted here, where LanguageModule is a complete type, as unique_ptr needs to delete it.
LanguageModulePlugin::LanguageModulePlugin() = default;
LanguageModulePlugin::~LanguageModulePlugin() = default;

void LanguageModulePlugin::CreateModule() {
  if (!module_) module_ = std::make_unique<LanguageModule>(framework());
}

Routine LanguageModulePlugin::StartPlugin() {
  auto language =
      static_cast<Language>(framework().config().Value<int>("Language", "DefaultLanguage", 40));
  framework().SetCurrentLanguage(language);
  IsRunning = true;
  co_return;
}

void LanguageModulePlugin::DisposePlugin(bool isAppQuit) {
  // The base class disposes first, while the module still exists.
  StartupPlugin::DisposePlugin(isAppQuit);
  module_.reset();
}

UIModulePlugin::UIModulePlugin() = default;
UIModulePlugin::~UIModulePlugin() = default;

void UIModulePlugin::CreateModule() {
  if (module_) return;
  ScreenInfo& screen = framework().world().application().screen;
  if (const nlohmann::json* s = framework().config().Find("Screen"))
    if (auto it = s->find("SafeArea"); it != s->end() && it->is_object()) {
      auto number = [&](const char* key) {
        // A missing or non-numeric field counts as 0.
        auto v = it->find(key);
        return v != it->end() && v->is_number() ? v->get<float>() : 0.0f;
      };
      screen.safeArea = {number("x"), number("y"), number("width"), number("height")};
    }
  module_ = std::make_unique<UIModule>(world(), framework().settings().patchDirectory,
                                       framework().languageModule());
  // The safe area in toolkit coordinates (origin top-left).
  SafeArea area = screen.EffectiveSafeArea();
  // Flips y: with a screen height of 1080, an area at y 30 with height 1000 starts 50 below the
  // top.
  module_->Init(
      {area.x, static_cast<float>(screen.height) - area.y - area.height, area.width, area.height});
}

Routine UIModulePlugin::StartPlugin() {
  IsRunning = true;
  co_return;
}

void UIModulePlugin::DisposePlugin(bool isAppQuit) {
  StartupPlugin::DisposePlugin(isAppQuit);
  module_.reset();
}

Routine ResourceInitPlugin::StartPlugin() {
  IsRunning = true;
  co_return;
}

Routine UIToLuaPlugin::StartPlugin() {
  IsRunning = true;
  co_return;
}

}  // namespace gh
