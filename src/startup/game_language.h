#pragma once
// The start-up plug-in "LangQuarn": installs the language dictionary in the
// framework's language module, keeps the UI's base text direction in step
// with the language (right to left for Arabic and Uyghur) and tells the
// scripts about the language:
//   - "SetCurrentLanguage"(language) when the Lua state starts and after
//     every change of language ("Notify_Language_Changed");
//   - "OnLanguageChanged"() as the module's last step of a change; it may
//     return a routine (Engine.Routine.Start) that the change waits for.
// Both are global functions of the scripts; a missing one is skipped.
#include <map>
#include <string>

#include "platform/framework/language.h"
#include "platform/framework/language_module.h"
#include "platform/framework/plugin.h"
#include "platform/log/logger.h"

namespace gh::lua {
class State;
}

namespace Game {

class GameLanguage : public gh::StartupPlugin, public gh::LanguageObserver {
 public:
  std::string Name() const override { return "LangQuarn"; }
  std::int32_t StartOrder() const override { return -999999; }
  void Init(const gh::ConfigDataSet& config) override;
  gh::Routine StartPlugin() override;
  void DisposePlugin(bool isAppQuit) override;

  // Flags of the languages the back end and the UI branches know.
  static const std::map<gh::Language, std::string>& languageFlags();
  // The flag of `current` ("zh" or "uy"); "zh" for a language without one.
  static std::string GetCurrentLanguageFlag(gh::Language current);

  void OnLuaStateStart(const gh::EventContextPtr& context);
  void OnLuaStateStop(const gh::EventContextPtr& context);
  // The UI's base text direction for `language`, then the scripts' "SetCurrentLanguage".
  void SetCurrentLanguage(gh::Language language);
  void CallLuaSetCurrentLanguage(gh::Language language);
  void OnChangeLanguage(const gh::EventContextPtr& context);
  // The module's observer step: the scripts' "OnLanguageChanged", awaited.
  gh::Routine OnLanguageChanged() override;
  gh::Routine CallLuaOnLanguageChanged();

  gh::lua::State* luaState() const { return _luaState; }

 private:
  gh::lua::State* _luaState = nullptr;
  gh::Logger logger_{"Game"};
};

}  // namespace Game
