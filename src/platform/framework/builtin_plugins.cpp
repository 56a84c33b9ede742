#include "platform/framework/builtin_plugins.h"

#include "platform/framework/plugin_framework.h"

namespace gh {

Routine LanguageModulePlugin::StartPlugin() {
  auto language = static_cast<Language>(framework().config().Value<int>("Language", "DefaultLanguage", 40));
  framework().SetCurrentLanguage(language);
  IsRunning = true;
  co_return;
}

Routine UIModulePlugin::StartPlugin() {
  IsRunning = true;
  co_return;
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
