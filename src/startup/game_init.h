#pragma once
// The first host plug-in to start. It keeps the channel headers of the HTTP
// client current, asks the back end for the user's language before anything
// is shown, makes it current, sets up the UI for it (GameUIUtils::InitStart)
// and shows the start view; when the Lua state
// starts it hands the state to the injectable-script peer support and
// publishes BILLIARDS_MODE (false when the back end selects Uyghur).
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/http/http_error_code.h"
#include "platform/framework/language.h"
#include "platform/framework/plugin.h"

namespace Game {

class GameInit : public gh::StartupPlugin {
 public:
  std::string Name() const override { return "GameInit"; }
  std::int32_t StartOrder() const override { return -2147483647; }
  void Init(const gh::ConfigDataSet& config) override;
  gh::Routine StartPlugin() override;

  void UpdateChannel();
  void SetLanguage(const std::string& language);
  void OnGetLanguageSuccess(const nlohmann::json& data);
  void OnGetLanguageFail(const std::string& error, HttpErrorCode code);
  void OnLuaStateStart(const gh::EventContextPtr& context);

  bool isBilliardsMode = false;

 private:
  bool _getLanguageCompleted = false;
  bool _requestSuccessed = false;
  gh::Language _defaultLanguage = gh::Language::ChineseSimplified;
  std::vector<std::pair<gh::Language, std::string>> _validLanguages;
};

}  // namespace Game
