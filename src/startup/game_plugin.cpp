/*
 * Connects the framework's patch, Lua and error events to the back end, the prompts and the
 * progress bar. Init subscribes the handlers, and an event that needs a decision carries a
 * context, which is passed along through the HTTP callbacks and ShowConfirm until Confirm or
 * Cancel answers it. StartPlugin runs as a routine that repeats the configuration request until
 * its callbacks set _getGameConfigCompleted. A configuration received that way waits in
 * _gameConfigJson for OnLuaStart, so the scripts get it if their state starts after it has
 * arrived.
 */
#include "startup/game_plugin.h"

#include <algorithm>
#include <cmath>

#include "fishing/paths/fish_path_config.h"
#include "net/http/game_http.h"
#include "net/http/http_config.h"
#include "net/http/http_setting.h"
#include "net/socket/game_socket.h"
#include "platform/device/system_info.h"
#include "platform/engine/world.h"
#include "platform/framework/builtin_plugins.h"
#include "platform/framework/channel_plugin.h"
#include "platform/framework/error_record.h"
#include "platform/framework/language_module.h"
#include "platform/framework/patch_update_plugin.h"
#include "platform/framework/patch_version.h"
#include "platform/framework/plugin_framework.h"
#include "platform/framework/ui_module.h"
#include "platform/lua/ref.h"
#include "platform/web/web_request.h"
#include "startup/events.h"
#include "startup/game_language.h"

namespace Game {
namespace {

using nlohmann::json;

// Without a window to show a prompt in, the answer is yes, after a pause
// that keeps a "try again" from hammering the back end.
gh::Routine AnswerYesLater(gh::EventContextPtr context) {
  // The context is a by-value parameter, so the coroutine frame keeps its own pointer across the
  // pause, long after the caller has returned.
  co_await gh::RealSeconds{0.5};
  context->Confirm();
}

// The UI module when it has a window registered as `name`.
gh::UIModule* WindowModule(const gh::PluginFramework& framework, std::string_view name) {
  // A missing plug-in, a missing module and an unregistered name all give null, so ShowWindow has
  // one failure case to test.
  const auto* plugin = framework.Find<gh::UIModulePlugin>();
  gh::UIModule* module = plugin ? plugin->module() : nullptr;
  return module && module->IsRegistered(name) ? module : nullptr;
}

}  // namespace

void GamePlugin::Init(const gh::ConfigDataSet& config) {
  // The setting is stored inverted. With no entry the default true becomes false here, and the
  // prompts carry no exit warning.
  _willExitWithoutUpdate = !config.Value<bool>("Patch", "ContinueIfUpdateFail", true);
  // Headers and base URL are set before the listeners below exist, because those listeners send
  // requests that rely on them.
  InitGameHttp(config.Value<std::string>("Game", "WebServerUrl", ""));
  GameSocket::StartSocket(world());
  using namespace gh::FrameworkEvents;
  // Handlers receive the context by reference. One that answers later has to copy the pointer, as
  // the lambdas in OnCheckUpdate and ShowConfirm do.
  Listen(PatchCheckUpdate, [this](const gh::EventContextPtr& c) { OnCheckUpdate(c); });
  Listen(PatchUpdateStart, [this](const gh::EventContextPtr&) { ShowWindow("loading", {}); });
  // Completed patches fill the bar to 0.8, not to 1. The rest is left for the game configuration,
  // after which StartPlugin sends 1.0.
  Listen(PatchUpdateComplete, [](const gh::EventContextPtr&) {
    Events::DispatchUIEvent(EventNames::StartProgressUpdate, std::any(UPDATE_PROGRESS_RATE));
  });
  Listen(PatchUpdateProgress, [this](const gh::EventContextPtr& c) { OnUpdateProgress(c); });
  Listen(PatchRequestDownloadApp, [this](const gh::EventContextPtr& c) {
    ShowConfirm(Translate("检测到最新版本，是否前往下载") + ExitWarning(), c);
  });
  Listen(PatchRequestDownloadPatches,
         [this](const gh::EventContextPtr& c) { OnRequestDownloadPatches(c); });
  Listen(PatchNetError, [this](const gh::EventContextPtr& c) { OnNetError(c); });
  Listen(LuaStart, [this](const gh::EventContextPtr& c) { OnLuaStart(c); });
  Listen(Report, [this](const gh::EventContextPtr& c) { UploadErrorReport(c); });
  Listen(PluginInitError, [this](const gh::EventContextPtr& c) {
    // A failure from another sender is not answered by this listener, so its context stays as it
    // was.
    if (c->senderName == "QuickSdk") ShowConfirm(Translate(kNetErrorText), c);
  });
  Listen(LuaStop,
         [](const gh::EventContextPtr&) { Events::DispatchGlobalEvent(EventNames::LuaStop); });
  // Fish paths pushed for one patch are stale once another runs.
  FishPathConfig::SetResourceVersionSource([framework = &framework()] {
    // The plug-in is looked up on each call, so the answer follows the version in force at that
    // moment. The lambda holds a bare framework pointer, which is why OnDestroy removes it.
    const auto* update = framework->Find<gh::PatchUpdatePlugin>();
    return update ? update->CurrentVersion().ToString() : std::string("bundled");
  });
}

void GamePlugin::InitGameHttp(std::string_view url) {
  const auto& app = world().application();
  HttpSetting::AddDefaultHeader("app_version", app.version);
  HttpSetting::AddDefaultHeader("sysV", gh::SystemInfo::operatingSystem());
  HttpSetting::AddDefaultHeader("sysM", gh::SystemInfo::deviceModel());
  HttpSetting::AddDefaultHeader("brand", app.platform);
  HttpSetting::AddDefaultHeader("os", "android");
  HttpSetting::SetDefaultRequestUrl(url);
}

// The limits are exclusive, so 1023 stays in bytes while 1024 becomes "1.00K". A size of 1572864
// passes the first two tests and is divided by 1048576, giving "1.50M".
std::string GamePlugin::FormatSizeString(double size) {
  if (size < KB_Size) return fmt::format("{}B", size);
  if (size < MB_Size) return fmt::format("{:.2f}K", size / KB_Size);
  if (size < GB_Size) return fmt::format("{:.2f}M", size / MB_Size);
  return fmt::format("{:.2f}G", size / GB_Size);
}

// The source text doubles as the lookup key, so without a language module the untranslated text is
// still fit to show.
std::string GamePlugin::Translate(std::string_view text) const {
  const auto* language = framework().languageModule();
  return language ? language->Get(text) : std::string(text);
}

std::string GamePlugin::TranslateFormat(std::string_view text, std::string_view arg) const {
  if (const auto* language = framework().languageModule()) return language->Format(text, arg);
  // The pattern is known only at run time, so a malformed one throws instead of failing to
  // compile. The text then comes back with its placeholder unfilled.
  try {
    return fmt::format(fmt::runtime(text), arg);
  } catch (const fmt::format_error&) {
    return std::string(text);
  }
}

std::string GamePlugin::ExitWarning() const {
  return _willExitWithoutUpdate ? Translate(kExitWarning) : "";
}

int GamePlugin::ChannelPluginId() const {
  // The cast gives null both when nothing is found under "Channel" and when what is found has
  // another type. Either way the framework's own id is used.
  if (const auto* channel = dynamic_cast<const gh::ChannelPlugin*>(framework().Find("Channel")))
    return channel->ChannelId();
  return framework().ChannelId();
}

bool GamePlugin::ShowWindow(std::string_view name, gh::WindowArgs args) {
  gh::UIModule* ui = WindowModule(framework(), name);
  if (!ui) return false;
  // An exception while opening is turned into false, so that ShowConfirm still answers its context
  // instead of leaving the asker waiting.
  try {
    ui->Show(name, gh::UILayer::Loading, std::move(args));
    return true;
  } catch (const std::exception& e) {
    Logger.Error("cannot show the window {0}: {1}", name, e.what());
    return false;
  }
}

void GamePlugin::ShowConfirm(std::string text, const gh::EventContextPtr& context) {
  // The lambdas become std::function<void()> before they go into std::any, which stores the exact
  // type: a window could not name a lambda's type to cast it back. Each holds a copy of the
  // context, keeping it alive while the window is open.
  std::function<void()> confirm = [context] { context->Confirm(); };
  std::function<void()> cancel = [context] { context->Cancel(); };
  // The text is copied into the argument, not moved, because the log line below still needs it
  // when no window opens.
  if (ShowWindow("confirm", {std::any(text), std::any(confirm), std::any(cancel)})) return;
  Logger.Info("prompt (no confirm window: answered yes): {0}", text);
  world().routines().Start(AnswerYesLater(context), this);
}

void GamePlugin::OnNetError(const gh::EventContextPtr& context, std::string_view content) {
  std::string text = Translate(content);
  // The warning follows the sender, not the text, so a failure raised by another plug-in does not
  // threaten to quit the game.
  if (context->senderName == "PatchUpdate") text += ExitWarning();
  ShowConfirm(std::move(text), context);
}

void GamePlugin::OnNetError(const gh::EventContextPtr& context) {
  OnNetError(context, kNetErrorText);
}

void GamePlugin::OnCheckUpdate(const gh::EventContextPtr& context) {
  Events::DispatchUIEvent(EventNames::StartViewHide);
  StringMap data{{"os", "android"}, {"channelId", std::to_string(ChannelPluginId())}};
  // Whatever the request does, the context is answered once.
  auto answered = std::make_shared<bool>(false);
  // The flag is shared by the copies of this lambda in both callbacks and in the catch block. The
  // first call finds false, stores true and returns true; later calls find true and return false.
  auto once = [answered] { return !std::exchange(*answered, true); };
  auto nothing = [context] {
    context->data = gh::CheckUpdateResult::Nothing;
    context->Confirm();
  };
  try {
    GameHttp::Get(
        HttpConfig::URI_CheckUpdate, data,
        [self = gh::ObjectRef<GamePlugin>(this), context, once](const json& answer) {
          if (!once()) return;
          // The request does not keep the plug-in alive. The reference gives null once the plug-in
          // is gone, so it is tested before use.
          if (auto* plugin = self.Get()) plugin->OnCheckAnswer(context, answer);
        },
        [self = gh::ObjectRef<GamePlugin>(this), context, once, nothing](const std::string& error,
                                                                         HttpErrorCode code) {
          GamePlugin* plugin = self.Get();
          if (!once() || !plugin) return;
          plugin->Logger.Warning("update check failed: {0} ({1})", error, ToString(code));
          // Transport failures are worth another try, so the player is asked. Other codes, such as
          // an answer that cannot be decoded, count as no update and the start goes on.
          if (code == HttpErrorCode::NetError || code == HttpErrorCode::HttpError) {
            // Retry is stored before the prompt opens, so it is in place whenever the player, or
            // the automatic yes, confirms.
            context->data = gh::CheckUpdateResult::Retry;
            plugin->OnNetError(context, kNetErrorText);
          } else {
            nothing();
          }
        },
        {}, kCheckTimeout);
  } catch (const std::exception& e) {
    Logger.Warning("update check not sent: {0}", e.what());
    // Get can run the error callback and then throw. In that case the context is already dealt
    // with and once() returns false, which prevents a second Confirm.
    if (once()) nothing();
  }
}

// Each branch stores its result in context->data first, and the single Confirm at the end then
// releases the asker. CheckUpdateState therefore must not confirm by itself.
void GamePlugin::OnCheckAnswer(const gh::EventContextPtr& context, const json& answer) {
  // The key is checked before the lookup because operator[] on a const JSON object has undefined
  // behaviour when the key is missing.
  const json* code = answer.is_object() && answer.contains("code") ? &answer["code"] : nullptr;
  if (!code || !code->is_number_integer()) {
    Logger.Warning("update check answer without an integer \"code\": {0}", answer.dump());
    context->data = gh::CheckUpdateResult::Nothing;
  } else if (code->get<std::int64_t>() != 0) {
    context->data = gh::CheckUpdateResult::Nothing;
  } else {
    CheckUpdateState(context, answer);
  }
  context->Confirm();
}

// Missing keys and wrong types throw from at() and get(), and the handler below turns both into
// Nothing. The parameter hides the type alias json inside this body.
void GamePlugin::CheckUpdateState(const gh::EventContextPtr& context, const json& json) {
  try {
    const auto& data = json.at("data");
    auto text = [&](const char* key) { return data.at(key).get<std::string>(); };
    // The explicit check is needed because get<std::int64_t>() would accept a fraction and cut it,
    // turning 12.7 into build 12.
    if (!data.at("build").is_number_integer())
      throw std::invalid_argument("\"build\" is not an integer");
    gh::patch::PatchVersion version{text("version"), data.at("build").get<std::int64_t>()};
    std::string appUrl = text("appUrl"), packageUrl = text("packageUrl"),
                streaming = text("streamingAsset");
    // The fields were all read into locals above, so an answer lacking one of them leaves dataSet
    // untouched instead of half filled.
    context->dataSet["PATCH_VERSION_STRING"] = version.ToString();
    context->dataSet["PATCH_DOWNLOAD_APP_URL"] = appUrl;
    context->dataSet["PATCH_UPDATE_PATCH_URL"] = packageUrl;
    context->dataSet["PATCH_STREAMING_URL"] = streaming;
    context->data = gh::CheckUpdateResult::NeedCheck;
  } catch (const std::exception& e) {
    Logger.Warning("update check answer cannot be read: {0}", e.what());
    context->data = gh::CheckUpdateResult::Nothing;
  }
}

void GamePlugin::OnUpdateProgress(const gh::EventContextPtr& context) {
  double p = 0;
  // NaN has to be caught here, since its comparisons are false and std::clamp would let it
  // through. Infinite values need no test, as the clamp brings them to 0 or 1.
  if (!gh::PayloadAsDouble(context->data, p) || std::isnan(p)) {
    Logger.Warning("update progress that is not a number ignored");
    return;
  }
  // Patch progress covers the first 0.8 of the bar: 0.5 is sent as 0.4, and 1.7 is clamped to 1
  // and sent as 0.8.
  p = std::clamp(p, 0.0, 1.0);
  Events::DispatchUIEvent(EventNames::StartProgressUpdate,
                          std::any(static_cast<float>(p) * UPDATE_PROGRESS_RATE));
}

void GamePlugin::OnRequestDownloadPatches(const gh::EventContextPtr& context) {
  double size = 0;
  // PayloadAsDouble fills size before the comparison reads it. A payload that is no number, or a
  // size of zero or less, selects the text without a figure.
  std::string text = gh::PayloadAsDouble(context->data, size) && size > 0
                         ? TranslateFormat("需要下载{0}资源，是否继续", FormatSizeString(size))
                         : Translate("需要下载少量资源，是否继续");
  ShowConfirm(text + ExitWarning(), context);
}

gh::Routine GamePlugin::StartPlugin() {
  Events::DispatchUIEvent(EventNames::StartViewHide);
  // The language header has to be set before the loop, so that the first configuration request
  // already carries it.
  HttpSetting::SetDefaultHeader(
      "lang", GameLanguage::GetCurrentLanguageFlag(framework().CurrentLanguage()));
  // Callbacks of a request may come after the plug-in is gone.
  const gh::ObjectRef<GamePlugin> self(this);
  double pause = 0;
  while (!_getGameConfigCompleted) {
    // The pause is 0 on the first pass, so the first request goes out without delay.
    if (pause > 0) co_await gh::RealSeconds{pause};
    gh::WebRequestHandle request;
    try {
      request = GameHttp::Get(
          HttpConfig::URI_BeforeloginGameConfig, std::nullopt,
          [self](const json& data) {
            if (auto* plugin = self.Get()) plugin->OnGetGameConfigSuccess(data);
          },
          [self](const std::string& error, HttpErrorCode code) {
            if (auto* plugin = self.Get()) plugin->OnGetGameConfigFail(error, code);
          },
          {}, kGameConfigTimeout);
    } catch (const std::exception& e) {
      Logger.Warning("game configuration not requested: {0}",
                     e.what());  // the error callback has run
    }
    co_await gh::WaitFor(request);
    // Gives up a frame in each pass before the flag is read, even if the request failed at once.
    co_await gh::NextFrame{};
    // A back end that keeps failing is asked again less and less often.
    pause = _getGameConfigCompleted
                ? 0
                : std::min(kMaxRetryPause, pause > 0 ? pause * 2 : kFirstRetryPause);
  }
  Events::DispatchUIEvent(EventNames::StartProgressUpdate, std::any(1.0f));
  // This 0.8 is a time in seconds, unrelated to UPDATE_PROGRESS_RATE. IsRunning stays unset until
  // it has passed.
  co_await gh::RealSeconds{0.8};
  IsRunning = true;
}

void GamePlugin::OnGetGameConfigSuccess(const json& data) {
  // Any decoded answer ends the loop, even one without "data". In that case _gameConfigJson stays
  // empty and OnLuaStart passes nothing on.
  _getGameConfigCompleted = true;
  if (data.is_object() && data.contains("data")) {
    Logger.Info("GameConfig data:{0}", data["data"].dump());
    _gameConfigJson = data["data"];
  }
}

void GamePlugin::OnGetGameConfigFail(const std::string& error, HttpErrorCode code) {
  // A decode error means the back end did answer, so it ends the loop without a configuration.
  // Other codes leave the flag false, and StartPlugin asks again.
  _getGameConfigCompleted = code == HttpErrorCode::DecodeError;
  Logger.Warning("game configuration failed: {0} ({1}){2}", error, ToString(code),
                 _getGameConfigCompleted ? "; going on without it" : "");
}

void GamePlugin::OnLuaStart(const gh::EventContextPtr& context) {
  // The pointer form of any_cast returns null on a type mismatch instead of throwing, so a foreign
  // payload ends in the return below.
  auto* const* state = std::any_cast<gh::lua::State*>(&context->data);
  if (!_gameConfigJson || !state || !*state) return;
  gh::lua::StateToken& token = *(*state)->AliveToken();
  lua_State* L = token.L;
  {
    // The module is loaded first because it supplies the global InitGameConfig. The inner braces
    // end this call scope before the second one opens.
    gh::lua::CallScope call(token, 2);
    lua_getglobal(L, "require");
    lua_pushliteral(L, "GameNetConfig");
    if (!call.Call(1, 0)) {
      std::string_view error = call.Error();
      // This is the wording of Lua's own require for an absent module, which is tolerated and
      // logged as information. Other errors mean the module exists but failed to load.
      if (error.find("module 'GameNetConfig' not found") != std::string_view::npos)
        Logger.Info(
            "the scripts have no module GameNetConfig: the game configuration is not handed to "
            "them");
      else
        Logger.Warning("the scripts' module GameNetConfig cannot be loaded: {0}", error);
      return;
    }
  }
  gh::lua::CallScope call(token, 3);
  lua_getglobal(L, "InitGameConfig");
  // The module may load without defining the function, in which case the configuration is quietly
  // not handed over.
  if (!lua_isfunction(L, -1)) return;
  lua_pushnumber(L, framework().ChannelId());
  std::string text = _gameConfigJson->dump();
  // Lua copies the bytes, so the local string need not outlive the call.
  lua_pushlstring(L, text.data(), text.size());
  if (!call.Call(2, 0)) Logger.Error("InitGameConfig fail:::: {0}", call.Error());
}

// Reporting is fire and forget: the context is neither confirmed nor cancelled, and a failed
// upload is only logged.
void GamePlugin::UploadErrorReport(const gh::EventContextPtr& context) {
  const auto* record = std::any_cast<gh::ErrorRecord>(&context->data);
  if (!record) return;
  std::string body = fmt::format("{0}:{1}\n{2}", gh::LogTypeName(record->type), record->condition,
                                 record->stackTrace);
  StringMap data{{"type", std::to_string(static_cast<int>(record->type))}, {"body", body}};
  try {
    // The callback owns a copy of the logger and does not capture the plug-in, so it can run after
    // the plug-in is destroyed.
    GameHttp::Post(HttpConfig::URI_ErrorReport, data, [logger = Logger](const json& answer) {
      logger.Info("UploadErrorReport result: {0}", answer.dump());
    });
  } catch (const std::exception& e) {
    Logger.Warning("error report not sent: {0}", e.what());
  }
}

void GamePlugin::OnDestroy() {
  // The version source holds the framework pointer and is removed first. LuaStop is announced here
  // as well as by the listener in Init, so receivers may see it twice.
  FishPathConfig::SetResourceVersionSource({});
  Events::DispatchGlobalEvent(EventNames::LuaStop);
  StartupPlugin::OnDestroy();
}

}  // namespace Game
