#pragma once
// The host's start-up plug-in "Game": the host's side of the update check and
// the owner of the back-end start-up protocol.
//
// At initialisation it configures the HTTP client (base URL from the entry
// "Game", device headers), starts the socket manager and listens to the
// patch-update plug-in's events: it answers the update check by asking the
// back end ("/index/check"), shows the prompts (new application, download
// size, network failure, each with a warning that cancelling quits the game
// when Patch.ContinueIfUpdateFail is false) and drives the progress bar.
// Its start routine fetches the game configuration ("/Beforelogin/gameConfig",
// with a time-out per request and a growing pause between failures), which it
// hands to the scripts when the Lua state starts (InitGameConfig(channel,
// json) of the module "GameNetConfig", before main()). Error records
// ("NOTIFY_REPORT") are posted to "/load/error". The end of the Lua state is
// announced to the host as the global event "lua_stop".
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "net/http/http_error_code.h"
#include "platform/framework/plugin.h"
#include "platform/framework/ui_window.h"
#include "platform/log/logger.h"

namespace Game {

class GamePlugin : public gh::StartupPlugin {
 public:
  static constexpr float UPDATE_PROGRESS_RATE = 0.8f;
  static constexpr int KB_Size = 1024;
  static constexpr int MB_Size = 1048576;
  static constexpr int GB_Size = 1073741824;
  static constexpr int kCheckTimeout = 20;       // seconds
  static constexpr int kGameConfigTimeout = 20;  // seconds per request
  static constexpr double kFirstRetryPause = 0.5;
  static constexpr double kMaxRetryPause = 10;

  std::string Name() const override { return "Game"; }
  std::int32_t StartOrder() const override { return 0; }
  void Init(const gh::ConfigDataSet& config) override;
  gh::Routine StartPlugin() override;
  void OnDestroy() override;

  // Device headers (added, not replaced) and the default request URL.
  void InitGameHttp(std::string_view url);
  // "512B", "1.50K", "2.00M", "1.00G" (size in bytes).
  static std::string FormatSizeString(double size);
  // The network-failure prompt; the exit warning is added for the
  // patch-update plug-in when cancelling quits the game.
  void OnNetError(const gh::EventContextPtr& context, std::string_view content);
  void OnNetError(const gh::EventContextPtr& context);
  // Writes the four patch settings of a check answer and NeedCheck into the
  // context, or Nothing (with a warning) when the answer lacks any of them.
  // The caller confirms.
  void CheckUpdateState(const gh::EventContextPtr& context, const nlohmann::json& json);
  void OnGetGameConfigSuccess(const nlohmann::json& data);
  void OnGetGameConfigFail(const std::string& error, HttpErrorCode code);
  void UploadErrorReport(const gh::EventContextPtr& context);

  bool willExitWithoutUpdate() const { return _willExitWithoutUpdate; }
  bool gameConfigCompleted() const { return _getGameConfigCompleted; }
  const std::optional<nlohmann::json>& gameConfigJson() const { return _gameConfigJson; }

  static constexpr const char* kNetErrorText = "联网失败，请检查网后重试";
  static constexpr const char* kExitWarning = "\n取消后将退出游戏";

 private:
  void OnCheckUpdate(const gh::EventContextPtr& context);
  void OnCheckAnswer(const gh::EventContextPtr& context, const nlohmann::json& answer);
  void OnUpdateProgress(const gh::EventContextPtr& context);
  void OnRequestDownloadPatches(const gh::EventContextPtr& context);
  void OnLuaStart(const gh::EventContextPtr& context);
  // Shows a window registered with the UI module on its loading layer; false
  // when there is none.
  bool ShowWindow(std::string_view name, gh::WindowArgs args);
  // The "confirm" window with [text, confirm, cancel]; without one the
  // prompt is logged and answered yes.
  void ShowConfirm(std::string text, const gh::EventContextPtr& context);
  std::string ExitWarning() const;
  std::string Translate(std::string_view text) const;
  std::string TranslateFormat(std::string_view text, std::string_view arg) const;
  int ChannelPluginId() const;

  gh::Logger Logger{"Game"};
  bool _willExitWithoutUpdate = false;
  bool _getGameConfigCompleted = false;
  std::optional<nlohmann::json> _gameConfigJson;
};

}  // namespace Game
