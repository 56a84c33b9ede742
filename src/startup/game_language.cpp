#include "startup/game_language.h"

namespace Game {

gh::Routine GameLanguage::StartPlugin() {
  IsRunning = true;
  co_return;
}

const std::map<gh::Language, std::string>& GameLanguage::languageFlags() {
  static const std::map<gh::Language, std::string> flags = {{gh::Language::ChineseSimplified, "zh"},
                                                            {gh::Language::Uyghur, "uy"}};
  return flags;
}

std::string GameLanguage::GetCurrentLanguageFlag(gh::Language current) {
  auto it = languageFlags().find(current);
  return it == languageFlags().end() ? "zh" : it->second;
}

}  // namespace Game
