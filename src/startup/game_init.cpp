/*
 * Settles the user's language before the start view appears and later passes the outcome to Lua.
 * Init fills the flag table and subscribes to the framework events; StartPlugin then sends the
 * language request, whose callbacks set the flags that its loop tests. Both callbacks also set
 * isBilliardsMode, which OnLuaStateStart publishes with the value it has at that moment.
 */
#include "startup/game_init.h"

#include "net/http/game_http.h"
#include "net/http/http_config.h"
#include "net/http/http_setting.h"
#include "platform/framework/plugin_framework.h"
#include "platform/lua/globals.h"
#include "platform/lua/state.h"
#include "platform/web/web_request.h"
#include "scripting/injectable_script_lua_peer.h"
#include "startup/events.h"
#include "startup/game_ui_utils.h"

namespace Game {

void GameInit::Init(const gh::ConfigDataSet& config) {
  _defaultLanguage = static_cast<gh::Language>(config.Value<int>("Language", "DefaultLanguage", 40));
  _validLanguages.clear();
  // Entries without an integer "Language" and a string "Flag" are skipped. With no usable entry
  // the table stays empty, and SetLanguage then picks the default for every flag.
  if (const auto* language = config.Find("Language"); language && language->is_object())
    if (auto it = language->find("Languages"); it != language->end() && it->is_array())
      for (const auto& entry : *it)
        if (entry.is_object() && entry.value("Language", nlohmann::json()).is_number_integer() &&
            entry.value("Flag", nlohmann::json()).is_string())
          _validLanguages.emplace_back(static_cast<gh::Language>(entry["Language"].get<int>()),
                                       entry["Flag"].get<std::string>());
  Listen(gh::FrameworkEvents::ChannelChanged, [this](const gh::EventContextPtr&) { UpdateChannel(); });
  Listen(gh::FrameworkEvents::LuaStart, [this](const gh::EventContextPtr& context) { OnLuaStateStart(context); });
}

void GameInit::UpdateChannel() {
  int channel = framework().ChannelId();
  // A negative id is replaced before it is sent: -1 goes out as "99999", while 7 goes out as "7".
  if (channel < 0) channel = 99999;
  std::string text = std::to_string(channel);
  HttpSetting::SetDefaultHeader("channel", text);
  HttpSetting::SetDefaultHeader("channelId", text);
}

gh::Routine GameInit::StartPlugin() {
  UpdateChannel();
  // Either callback ends the loop, because a failure also counts as completed and has already
  // applied the default language. Nothing here resets the flag, so a second start of the same
  // object sends no request.
  while (!((IsRunning && _requestSuccessed) || _getLanguageCompleted)) {
    auto request = GameHttp::Get(
        HttpConfig::URI_BeforeloginLanguage, std::nullopt, [this](const nlohmann::json& data) { OnGetLanguageSuccess(data); },
        [this](const std::string& error, HttpErrorCode code) { OnGetLanguageFail(error, code); }, {}, 0);
    co_await gh::WaitFor(request);
    // If the request ended without calling back, the next attempt waits for a new frame instead of
    // spinning within this one.
    co_await gh::NextFrame{};
  }
  GameUIUtils::InitStart(framework());
  Events::DispatchUIEvent(EventNames::StartViewShow);
  co_await gh::NextFrame{};
  IsRunning = true;
}

void GameInit::OnGetLanguageSuccess(const nlohmann::json& data) {
  _getLanguageCompleted = true;
  _requestSuccessed = true;
  if (!data.is_object() || !data.contains("data")) return;
  // The two branches have no common lvalue form, so the result is a temporary copy whose lifetime
  // this reference extends.
  const auto& language = data["data"].is_object() && data["data"].contains("language") ? data["data"]["language"]
                                                                                         : nlohmann::json();
  // A value that is not a string is matched by its JSON text: 3 becomes "3" and an absent language
  // becomes "null".
  SetLanguage(language.is_string() ? language.get<std::string>() : language.dump());
  // Has to follow SetLanguage, since it reads back the language just made current.
  isBilliardsMode = framework().CurrentLanguage() != gh::Language::Uyghur;
}

void GameInit::OnGetLanguageFail(const std::string&, HttpErrorCode) {
  _getLanguageCompleted = true;
  _requestSuccessed = false;
  framework().SetCurrentLanguage(_defaultLanguage);
  isBilliardsMode = true;
}

void GameInit::SetLanguage(const std::string& language) {
  gh::Language chosen = _defaultLanguage;
  // The first entry with the flag wins when flags repeat; an unknown flag leaves the default
  // chosen.
  for (const auto& [value, flag] : _validLanguages)
    if (flag == language) {
      chosen = value;
      break;
    }
  framework().SetCurrentLanguage(chosen);
}

void GameInit::OnLuaStateStart(const gh::EventContextPtr& context) {
  // The pointer form of any_cast gives null for a payload of another type instead of throwing.
  auto* const* state = std::any_cast<gh::lua::State*>(&context->data);
  if (!state || !*state) return;
  InjectableScriptLuaPeer::InitWithLuaState(*state);
  lua_State* L = (*state)->L();
  int top = lua_gettop(L);
  lua_pushboolean(L, isBilliardsMode);
  gh::lua::SetGlobalRaw(L, "BILLIARDS_MODE");
  // Restoring the saved top leaves the Lua stack at the height it had before the push.
  lua_settop(L, top);
}

}  // namespace Game
