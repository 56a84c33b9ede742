#pragma once
#include <map>
#include <string>

#include "platform/framework/language.h"
#include "platform/framework/plugin.h"

namespace Game {

class GameLanguage : public gh::StartupPlugin {
 public:
  std::string Name() const override { return "LangQuarn"; }
  std::int32_t StartOrder() const override { return -999999; }
  gh::Routine StartPlugin() override;

  // Flags of the languages the back end and the UI branches know.
  static const std::map<gh::Language, std::string>& languageFlags();
  // The flag of `current` ("zh" or "uy"); "zh" for a language without one.
  static std::string GetCurrentLanguageFlag(gh::Language current);
};

}  // namespace Game
