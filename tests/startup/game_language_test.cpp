// The language dictionary and the language plug-in with a real Lua state:
// translations for each language, the dictionary file's failures, what the
// scripts are told at start and at each change, and the change waiting for
// a routine the scripts return.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/lua_engine.h"
#include "platform/engine/world.h"
#include "platform/framework/builtin_plugins.h"
#include "platform/framework/language_module.h"
#include "platform/framework/lua_state_plugin.h"
#include "platform/framework/plugin_framework.h"
#include "platform/framework/ui_module.h"
#include "platform/log/logger.h"
#include "platform/lua/bind.h"
#include "startup/game_language.h"
#include "startup/game_language_dict.h"
#include "startup/lua_startup.h"
#include "support/process.h"

namespace Game {
namespace {

using gh::Language;
using gh::test::TempDir;

// Six elements, one for each rule the dictionary keeps: a plain pair, a source text given twice,
// an empty source text, an element that is no object and an entry without "uy". The string element
// is dropped on loading, so five entries remain.
constexpr const char* kDictionary = R"([
  {"zh": "确定", "uy": "ماقۇل"},
  {"zh": "取消", "uy": "old"},
  {"zh": "取消", "uy": "ئەمەلدىن قالدۇرۇش"},
  {"zh": "", "uy": "no source text"},
  "not an entry",
  {"zh": "只有中文"}
])";

// Runs a routine on the world to its end (bounded).
void RunToEnd(gh::World& world, gh::Routine routine) {
  // The bound of 100 frames, about 1.7 s of world time, lets a routine that does not end fail the
  // later expectations instead of hanging the test.
  auto handle = world.routines().Start(std::move(routine));
  for (int i = 0; i < 100 && world.routines().IsRunning(handle); ++i) world.Tick(1.0 / 60);
}

GameLanguageDict LoadedDictionary(const TempDir& dir, gh::World& world) {
  // The dictionary reads its file through text assets rooted at the temporary directory, so the
  // caller must have written the file before this call. The load has to be over before dict is
  // returned, because its routine works on this local object.
  GameLanguageDict dict(gh::TextAssets::For(dir.path(), {}));
  RunToEnd(world, dict.Load());
  return dict;
}

TEST(GameLanguageDict, TranslatesIntoTheCurrentLanguage) {
  TempDir dir;
  gh::World world;
  dir.Write("resources/languages.json", kDictionary);
  GameLanguageDict dict = LoadedDictionary(dir, world);
  // An ASSERT, because the next line dereferences the data.
  ASSERT_TRUE(dict.jsonData());
  EXPECT_EQ(dict.jsonData()->size(), 5u);  // the string entry is left out

  struct Case {
    Language language;
    const char* text;
    const char* shown;
  } cases[] = {
      {Language::Uyghur, "确定", "ماقۇل"},
      {Language::Uyghur, "取消", "ئەمەلدىن قالدۇرۇش"},  // the later entry wins
      {Language::Uyghur, "没有条目", "没有条目"},       // no entry: as written
      {Language::Uyghur, "", ""},                       // never the entry without source text
      {Language::Uyghur, "只有中文", ""},               // a missing translation reads empty
      {Language::ChineseSimplified, "确定", "确定"},
      {Language::ChineseSimplified, "没有条目", "没有条目"},
      {Language::English, "确定", "确定"},  // no English texts: the Chinese ones
  };
  for (const Case& c : cases) {
    // One loaded dictionary serves every case. The language goes from Uyghur to Chinese and on to
    // English without a second Load, so switching must work from the entries already held.
    dict.SetCurrentLanguage(c.language);
    EXPECT_EQ(dict.Get(c.text), c.shown) << static_cast<int>(c.language) << " " << c.text;
  }
}

TEST(GameLanguageDict, AMissingOrBrokenFileLeavesItEmpty) {
  struct Case {
    // A valid JSON object and a cut-off array give the same parse message: the top level has to be
    // an array, and just the absent file is reported as not loaded.
    const char* content;  // null: no file
    const char* error;
  } cases[] = {
      {nullptr, "Cannot load json file Assets/Resources/languages.json"},
      {"{\"zh\": \"确定\"}", "Cannot load parse json file Assets/Resources/languages.json"},
      {"[{\"zh\": ", "Cannot load parse json file Assets/Resources/languages.json"},
  };
  for (const Case& c : cases) {
    // A new directory and world for each case keep the file of one case from being found by the
    // next.
    TempDir dir;
    gh::World world;
    gh::LogCapture log;
    if (c.content) dir.Write("resources/languages.json", c.content);
    GameLanguageDict dict = LoadedDictionary(dir, world);
    EXPECT_EQ(log.Count(gh::LogLevel::Error, c.error), 1u) << c.error;
    EXPECT_FALSE(dict.jsonData());
    // Uyghur is chosen on purpose. In Chinese the text would come back unchanged even from a full
    // dictionary, so that would not show the fallback of an empty one.
    dict.SetCurrentLanguage(Language::Uyghur);
    EXPECT_EQ(dict.Get("确定"), "确定");
  }
}

TEST(GameLanguage, FlagsOfTheLanguages) {
  EXPECT_EQ(GameLanguage::GetCurrentLanguageFlag(Language::ChineseSimplified), "zh");
  EXPECT_EQ(GameLanguage::GetCurrentLanguageFlag(Language::Uyghur), "uy");
  EXPECT_EQ(GameLanguage::GetCurrentLanguageFlag(Language::English), "zh");
  // A number cast straight to the enum still gets a usable flag. Of the values tested here, Uyghur
  // alone has a flag other than zh.
  EXPECT_EQ(GameLanguage::GetCurrentLanguageFlag(static_cast<Language>(70)), "zh");
}

// Scripts that record what the host tells them. WAIT makes OnLanguageChanged
// return a routine of one second; FAIL makes it raise.
constexpr const char* kScripts = R"lua(
calls = {}
local function note(s) calls[#calls + 1] = s end
function SetCurrentLanguage(language)
  note("Set " .. language .. " " .. Game.GameLanguage.Get("确定"))
end
function OnLanguageChanged()
  if FAIL then error("boom in OnLanguageChanged") end
  note("Changed")
  if WAIT then
    return Engine.Routine.Start(function()
      Engine.Routine.WaitForSeconds(1)
      note("waited")
    end)
  end
end
function main() note("main") end
)lua";

class GameLanguagePlugin : public testing::Test {
 protected:
  // Builds everything in dependency order: the files, the framework, the language and UI modules,
  // then the two plug-ins under test. A test passes its own main.lua to leave out functions that
  // kScripts defines.
  void Start(const std::string& scripts = kScripts) {
    patch.Write("resources/languages.json", kDictionary);
    patch.Write("main.lua", scripts);
    auto config = gh::ConfigDataSet::Defaults();
    // The callback receives the new Lua state and puts the bindings on it. kScripts uses
    // Game.GameLanguage.Get and Engine.Routine, so both must be there by the time the script
    // functions run.
    framework = std::make_unique<gh::PluginFramework>(
        world, config, gh::FrameworkSettings{patch.path().string(), [](gh::lua::State& state) {
                                               gh::lua::Binder b(state);
                                               gh::RegisterApplicationLua(b);
                                               gh::RegisterRoutineLua(b);
                                               RegisterGameLanguageLua(b);
                                             }});
    framework->Register<gh::LanguageModulePlugin>().CreateModule();
    auto& ui = framework->Register<gh::UIModulePlugin>();
    ui.CreateModule();
    toolkit = &ui.module()->toolkit();
    language = &framework->Register<GameLanguage>();
    lua = &framework->Register<gh::LuaStatePlugin>();
    language->Init(config);
    // The language plug-in is run to its end before the Lua state starts, so the dictionary is
    // loaded when the scripts first ask for a text.
    RunToEnd(world, language->StartPlugin());
    RunToEnd(world, lua->StartPlugin());
    ASSERT_TRUE(lua->state());
  }

  // Evaluates an expression and gives its value as text. A Lua error comes back as "error: ..."
  // and so shows up in the failed comparison; a value that is neither string nor number reads
  // "nil".
  std::string Lua(const std::string& expression) {
    lua_State* L = lua->state()->L();
    std::string chunk = "return " + expression;
    if (luaL_dostring(L, chunk.c_str()) != 0) return std::string("error: ") + lua_tostring(L, -1);
    // Copied into a std::string before the pop, since the pointer from lua_tostring belongs to a
    // value on the Lua stack.
    std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "nil";
    lua_pop(L, 1);
    return value;
  }
  void Exec(const std::string& chunk) {
    lua_State* L = lua->state()->L();
    ASSERT_EQ(luaL_dostring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
  }
  std::string Calls() { return Lua("table.concat(calls, ', ')"); }
  void Tick(double seconds) {
    // Steps of 0.125 s are exact in binary: 0.75 s makes six ticks and 1 s makes eight. The small
    // margin prevents an extra tick if a length is not exact.
    for (double t = 0; t < seconds - 1e-9; t += 0.125) world.Tick(0.125);
  }
  gh::LanguageModule& module() { return *framework->languageModule(); }
  gh::ui::TextDirection direction() const { return toolkit->config().baseTextDirection; }

  TempDir patch;
  gh::World world;
  // Declared after patch and world, so it is destroyed before them. The raw pointers below refer
  // to objects reached through it and are valid only while it lives.
  std::unique_ptr<gh::PluginFramework> framework;
  gh::ui::Toolkit* toolkit = nullptr;
  GameLanguage* language = nullptr;
  gh::LuaStatePlugin* lua = nullptr;
};

TEST_F(GameLanguagePlugin, ScriptsLearnTheLanguageBeforeMainAndAtEachChange) {
  Start();
  // 40 is the number the scripts see for simplified Chinese, and 65 below is Uyghur.
  EXPECT_EQ(Calls(), "Set 40 确定, main");
  EXPECT_EQ(direction(), gh::ui::TextDirection::Undetermined);

  framework->SetCurrentLanguage(Language::Uyghur);
  // The dictionary was rebuilt before the scripts heard of the change.
  EXPECT_EQ(Calls(), "Set 40 确定, main, Set 65 ماقۇل, Changed");
  EXPECT_EQ(direction(), gh::ui::TextDirection::RightToLeft);
  EXPECT_FALSE(module().observersRunning());  // nothing returned: nothing to wait for

  framework->SetCurrentLanguage(Language::ChineseSimplified);
  EXPECT_EQ(direction(), gh::ui::TextDirection::Undetermined);
  // The last call is "Changed", so the entry before it holds the language that was set.
  EXPECT_EQ(Lua("calls[#calls - 1]"), "Set 40 确定");
}

TEST_F(GameLanguagePlugin, AReturnedRoutineDelaysTheEndOfTheChange) {
  Start();
  Exec("WAIT = true");
  framework->SetCurrentLanguage(Language::Uyghur);
  EXPECT_TRUE(module().observersRunning());
  // Six ticks stop short of the script's one-second wait, so "Changed" is still the last note.
  Tick(0.75);
  EXPECT_TRUE(module().observersRunning());
  EXPECT_EQ(Lua("calls[#calls]"), "Changed");
  Tick(1);  // the routine ends at 1 s; the change a frame or two later
  EXPECT_EQ(Lua("calls[#calls]"), "waited");
  EXPECT_FALSE(module().observersRunning());
}

TEST_F(GameLanguagePlugin, AnErrorInOnLanguageChangedIsPrintedAndTheChangeEnds) {
  Start();
  Exec("FAIL = true");
  // The script error is looked for on standard output, so the capture is opened just around the
  // change.
  testing::internal::CaptureStdout();
  framework->SetCurrentLanguage(Language::Uyghur);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("boom in OnLanguageChanged"), std::string::npos) << out;
  EXPECT_FALSE(module().observersRunning());
}

TEST_F(GameLanguagePlugin, MissingScriptFunctionsAreSkipped) {
  gh::LogCapture log;
  Start("function main() end");
  framework->SetCurrentLanguage(Language::Uyghur);
  EXPECT_FALSE(module().observersRunning());
  EXPECT_EQ(log.Count(gh::LogLevel::Error), 0u);
  // The module has switched and translates although no script function took part.
  EXPECT_EQ(module().Get("确定"), "ماقۇل");
}

TEST_F(GameLanguagePlugin, AChangeAfterTheScriptsStoppedCallsNothing) {
  Start();
  lua->DisposePlugin(false);
  // Disposing the Lua plug-in must also clear the pointer the language plug-in keeps, or the
  // change below would call into a closed state.
  EXPECT_EQ(language->luaState(), nullptr);
  framework->SetCurrentLanguage(Language::Uyghur);  // AddressSanitizer: no use of the closed state
  EXPECT_EQ(direction(), gh::ui::TextDirection::RightToLeft);
}

}  // namespace
}  // namespace Game
