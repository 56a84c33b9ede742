// Lua binding of the current language (static class Game.GameLanguage).
//
// clang-format off
//   print(Game.GameLanguage.CurrentLanguage, Game.GameLanguage.GetCurrentLanguageFlag())  -- 40 "zh"
//   Game.GameLanguage.CurrentLanguage = 65        -- Uyghur: dictionary, "SetCurrentLanguage",
//                                                 -- texts on stage, then "OnLanguageChanged"
//   print(Game.GameLanguage.Get("确定"), Game.GameLanguage.IsRightToLeft)
// clang-format on
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/framework/language_module.h"
#include "platform/framework/plugin_framework.h"
#include "platform/lua/bind.h"
#include "startup/game_language.h"
#include "startup/lua_startup.h"

namespace Game {
namespace {

// Read when the class is registered (the Lua-state plug-in sets it first).
gh::PluginFramework* FrameworkOf(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, "gamehost.framework");
  auto* framework = static_cast<gh::PluginFramework*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return framework;
}

gh::PluginFramework& Need(gh::PluginFramework* framework) {
  if (!framework) throw std::runtime_error("this Lua state has no plug-in framework");
  return *framework;
}

}  // namespace

void RegisterGameLanguageLua(gh::lua::Binder& b) {
  gh::PluginFramework* fw = FrameworkOf(b.L());
  b.Module("Game")
      .StaticClass("GameLanguage")
      .Function("GetCurrentLanguageFlag",
                [fw] { return GameLanguage::GetCurrentLanguageFlag(Need(fw).CurrentLanguage()); })
      // The translation of a Simplified Chinese text into the current language.
      .Function("Get",
                [fw](std::string_view text) {
                  const gh::LanguageModule* module = Need(fw).languageModule();
                  return module ? module->Get(text) : std::string(text);
                })
      .StaticProperty(
          "CurrentLanguage", [fw] { return static_cast<std::int32_t>(Need(fw).CurrentLanguage()); },
          [fw](std::int32_t language) {
            Need(fw).SetCurrentLanguage(static_cast<gh::Language>(language));
          })
      .StaticProperty("IsRightToLeft",
                      [fw] { return gh::IsRightToLeft(Need(fw).CurrentLanguage()); });
}

}  // namespace Game
