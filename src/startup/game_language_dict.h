#pragma once
// The dictionary the language module translates host texts with. Every text
// of the host and of the UI packages is written in Simplified Chinese; the
// text asset "languages" (languages.json among the patch's resources) holds
// their translations:
//   [{"zh": "确定", "uy": "ماقۇل"}, ...]
// For the current language the dictionary maps each Chinese text to its
// translation (a later entry with the same Chinese text wins). With Chinese
// current, or for a text without an entry, a text is its own translation.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/framework/language.h"
#include "platform/framework/language_module.h"
#include "platform/resources/text_assets.h"

namespace Game {

class GameLanguageDict : public gh::LanguageDictionary {
 public:
  // One entry of languages.json (the member names are its keys).
  struct LanguageItem {
    std::string zh;
    std::string uy;
  };

  static constexpr gh::Language defaultLanguage = gh::Language::ChineseSimplified;

  explicit GameLanguageDict(gh::TextAssets assets) : assets_(std::move(assets)) {}

  // Reads and parses "languages"; raises "Cannot load json file ..." when
  // there is none and "Cannot load parse json file ..." when it is not an
  // array of entries (the dictionary then stays empty).
  gh::Routine Load() override;
  void Unload() override {}
  void SetCurrentLanguage(gh::Language language) override;
  std::string Get(std::string_view defaultLangText) const override;

  // config.uy for Uyghur, else config.zh.
  static const std::string& GetLanguageText(gh::Language languageType, const LanguageItem& config);
  // The entries of a languages.json text, in file order; nullopt when it is
  // not a JSON array. Entries that are not objects are left out, and members
  // that are missing or not strings read as empty.
  static std::optional<std::vector<LanguageItem>> Parse(std::string_view text);

  const std::optional<std::vector<LanguageItem>>& jsonData() const { return jsonData_; }
  size_t size() const { return langTextMap_.size(); }

 private:
  // Finds std::string keys by std::string_view without a copy.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  gh::TextAssets assets_;
  std::optional<std::vector<LanguageItem>> jsonData_;
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> langTextMap_;
};

}  // namespace Game
