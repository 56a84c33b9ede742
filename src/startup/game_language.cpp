/*
 * Passes the current language on to the UI and the scripts. Lua start, plug-in start and language
 * change events all lead to SetCurrentLanguage, which sets the text direction before it calls the
 * scripts. OnLanguageChanged is a separate, awaited step. They share _luaState, set when Lua
 * starts and cleared when it stops or the plug-in is disposed; without it no script function is
 * called.
 */
#include "startup/game_language.h"

#include <iostream>
#include <memory>

#include "platform/engine/script_routine.h"
#include "platform/framework/builtin_plugins.h"
#include "platform/framework/plugin_framework.h"
#include "platform/framework/ui_module.h"
#include "platform/lua/bind.h"
#include "platform/lua/state.h"
#include "startup/game_language_dict.h"

namespace Game {

void GameLanguage::Init(const gh::ConfigDataSet&) {
  using namespace gh::FrameworkEvents;
  Listen(LuaStart, [this](const gh::EventContextPtr& c) { OnLuaStateStart(c); });
  Listen(LuaStop, [this](const gh::EventContextPtr& c) { OnLuaStateStop(c); });
  Listen(LanguageChanged, [this](const gh::EventContextPtr& c) { OnChangeLanguage(c); });
}

gh::Routine GameLanguage::StartPlugin() {
  IsRunning = true;
  if (gh::LanguageModule* module = framework().languageModule()) {
    auto dictionary = std::make_unique<GameLanguageDict>(framework().textAssets());
    gh::Routine install = module->Install(std::move(dictionary));
    co_await std::move(install);
  } else {
    logger_.Warning("no language module: host texts are shown as written");
  }
  // If Lua started before this point, its scripts hear the language again now that the
  // installation step is over. Otherwise OnLuaStateStart tells them later.
  if (_luaState) SetCurrentLanguage(framework().CurrentLanguage());
}

void GameLanguage::DisposePlugin(bool isAppQuit) {
  StartupPlugin::DisposePlugin(isAppQuit);
  // The pointer is only borrowed, so it is dropped here and not deleted.
  _luaState = nullptr;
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

// Scripts learn the language as they start, not only at its next change.
void GameLanguage::OnLuaStateStart(const gh::EventContextPtr& context) {
  auto* const* state = std::any_cast<gh::lua::State*>(&context->data);
  if (!state || !*state) return;
  _luaState = *state;
  SetCurrentLanguage(framework().CurrentLanguage());
}

// A change after the scripts have stopped calls nothing.
void GameLanguage::OnLuaStateStop(const gh::EventContextPtr& context) {
  auto* const* state = std::any_cast<gh::lua::State*>(&context->data);
  // A stop event that carries no state pointer clears the stored one too; a stop of a different
  // state leaves it alone.
  if (!state || *state == _luaState) _luaState = nullptr;
}

void GameLanguage::SetCurrentLanguage(gh::Language language) {
  // Without the UI plug-in or its module the direction is skipped, and the scripts are still told.
  // Undetermined is written for languages that are not right to left, so that leaving Uyghur
  // undoes the earlier setting.
  if (const auto* plugin = framework().Find<gh::UIModulePlugin>())
    if (gh::UIModule* ui = plugin->module())
      ui->toolkit().config().baseTextDirection = gh::LanguageModule::IsRightToLeft(language)
                                                     ? gh::ui::TextDirection::RightToLeft
                                                     : gh::ui::TextDirection::Undetermined;
  CallLuaSetCurrentLanguage(language);
}

void GameLanguage::CallLuaSetCurrentLanguage(gh::Language language) {
  if (!_luaState) return;
  // The function is looked up on each call, so a script that redefines the global later is
  // honoured.
  gh::lua::FunctionRef f =
      gh::lua::FunctionRef::FromGlobalPath(_luaState->L(), "SetCurrentLanguage");
  if (!f) return;
  f.Call(static_cast<int>(language));
  f.Release();
}

void GameLanguage::OnChangeLanguage(const gh::EventContextPtr& context) {
  // The payload must hold exactly a gh::Language; with any other type the event is ignored.
  if (const auto* language = std::any_cast<gh::Language>(&context->data))
    SetCurrentLanguage(*language);
}

gh::Routine GameLanguage::OnLanguageChanged() {
  co_await CallLuaOnLanguageChanged();
}

gh::Routine GameLanguage::CallLuaOnLanguageChanged() {
  if (!_luaState) co_return;
  gh::lua::FunctionRef f =
      gh::lua::FunctionRef::FromGlobalPath(_luaState->L(), "OnLanguageChanged");
  if (!f) co_return;
  // Declared outside the block below so that the routine outlives the Lua call that returned it.
  std::shared_ptr<gh::ScriptRoutine> routine;
  {
    // The block closes this CallScope before the co_await further down, so the call is not left
    // open on the Lua stack while the coroutine is suspended.
    gh::lua::CallScope call(*f.token(), 1);
    f.Push(call.L());
    // A failed call is printed and leaves routine null, so the language change goes on without
    // waiting.
    if (!call.Call(0, 1)) {
      std::cout << call.Error() << std::endl;
    } else {
      routine = gh::lua::Get<std::shared_ptr<gh::ScriptRoutine>>(call.L(), -1);
      // Returning nil is the normal way to have nothing to wait for. Another value that is no
      // routine, such as true, is logged by its type name ("boolean") and not awaited.
      if (!routine && !lua_isnil(call.L(), -1))
        logger_.Warning("OnLanguageChanged returned a {0}, not a routine: nothing to wait for",
                        luaL_typename(call.L(), -1));
    }
  }
  if (routine && routine->IsRunning()) {
    logger_.Info("language change waits for the scripts' routine");
    co_await routine->handle();
    logger_.Info("the scripts' language change routine has ended");
  }
  f.Release();
}

}  // namespace Game
