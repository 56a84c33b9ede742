/*
 * Builds a lookup table from Chinese source texts to the current language. Load fills jsonData_,
 * SetCurrentLanguage derives langTextMap_ from it, and Get reads only that map. Load does not
 * rebuild the map, so SetCurrentLanguage has to run after it for translations to show.
 */
#include "startup/game_language_dict.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace Game {

gh::Routine GameLanguageDict::Load() {
  std::optional<std::string> text = assets_.Load("languages");
  if (!text) throw std::runtime_error("Cannot load json file Assets/Resources/languages.json");
  // Parsing into a local first means a throw leaves jsonData_ as it was.
  auto items = Parse(*text);
  if (!items)
    throw std::runtime_error("Cannot load parse json file Assets/Resources/languages.json");
  jsonData_ = std::move(items);
  co_return;
}

std::optional<std::vector<GameLanguageDict::LanguageItem>> GameLanguageDict::Parse(
    std::string_view text) {
  // With exceptions off, malformed text yields a discarded value. That is not an array either, so
  // both cases end in nullopt.
  nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (!root.is_array()) return std::nullopt;
  auto member = [](const nlohmann::json& entry, const char* key) {
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  std::vector<LanguageItem> items;
  items.reserve(root.size());
  for (const auto& entry : root)
    if (entry.is_object()) items.push_back({member(entry, "zh"), member(entry, "uy")});
  return items;
}

const std::string& GameLanguageDict::GetLanguageText(gh::Language languageType,
                                                     const LanguageItem& config) {
  return languageType == gh::Language::Uyghur ? config.uy : config.zh;
}

void GameLanguageDict::SetCurrentLanguage(gh::Language language) {
  // Clearing before the early return is what makes Get fall back to the source text once Chinese
  // is current again.
  langTextMap_.clear();
  if (language == defaultLanguage || !jsonData_) return;
  for (const LanguageItem& item : *jsonData_) {
    const std::string& key = GetLanguageText(defaultLanguage, item);
    // An entry without a source text would make every empty text read as
    // its translation.
    if (key.empty()) continue;
    // For a language other than Uyghur, GetLanguageText returns the Chinese text, so the key maps
    // to itself.
    langTextMap_.insert_or_assign(key, GetLanguageText(language, item));
  }
}

std::string GameLanguageDict::Get(std::string_view defaultLangText) const {
  auto it = langTextMap_.find(defaultLangText);
  return it != langTextMap_.end() ? it->second : std::string(defaultLangText);
}

}  // namespace Game
