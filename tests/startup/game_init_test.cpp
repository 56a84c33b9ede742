// The first start-up plug-in against the development back end on loopback.
#include <gtest/gtest.h>

#include <thread>

#include "devserver/dev_server.h"
#include "net/http/http_setting.h"
#include "platform/framework/plugin_framework.h"
#include "platform/lua/state.h"
#include "platform/web/web_request_pump.h"
#include "startup/game_init.h"
#include "startup/game_plugin.h"

namespace Game {
namespace {

// Runs the start-up plug-ins against a local DevServer and reports which language and mode they
// settled on. StartWithLanguage initialises the plug-ins, ticks the world until GameInit is
// running, then dispatches LuaStart and reads the mode back from a Lua global. Results are
// returned by value because the server, world, framework and Lua state all end with that call.
struct Started {
  gh::Language language;
  bool billiardsMode;
  bool luaMode;
};

// Starts GameInit (and GamePlugin, which sets the back-end URL) against a
// dev server that answers `flag`, then runs one Lua state start.
Started StartWithLanguage(const std::string& flag, int channel = 1) {
  gh::dev::DevServer server({.language = flag});
  server.Start();
  gh::World world;
  world.CreateGameObject("WebRequests").AddComponent<gh::WebRequestPump>();
  auto config = gh::ConfigDataSet::Defaults();
  config.Set("Game", {{"WebServerUrl", server.httpUrl()}});
  config.Set("Channel", {{"Id", channel}});
  gh::PluginFramework framework(world, config, {});
  auto& init = framework.Register<GameInit>();
  framework.Register<GamePlugin>();
  // Init runs for every start-up plug-in before the start routine begins, since the routine needs
  // the back-end URL that GamePlugin sets.
  for (auto* p : framework.plugins())
    if (auto* s = dynamic_cast<gh::StartupPlugin*>(p)) s->Init(config);
  world.routines().Start(init.StartPlugin());
  // Bounded at 2000 ticks, so a start that never completes fails the check below instead of
  // hanging. The 1 ms sleep gives the server real time to answer.
  for (int i = 0; i < 2000 && !init.IsRunning; ++i) {
    world.Tick(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(init.IsRunning);
  gh::lua::State state;
  // The std::any holds a gh::lua::State*, so a handler has to cast it to exactly that pointer
  // type.
  framework.Dispatch(gh::FrameworkEvents::LuaStart, std::any(&state));
  lua_getglobal(state.L(), "BILLIARDS_MODE");
  // An unset global would read as nil and so as false, which makes the cases that expect true the
  // ones proving it was set.
  bool luaMode = lua_toboolean(state.L(), -1);
  lua_pop(state.L(), 1);
  return {framework.CurrentLanguage(), init.isBilliardsMode, luaMode};
}

TEST(GameInit, LanguageFromTheBackEndDecidesTheModeScriptsSee) {
  struct Case {
    const char* flag;
    gh::Language language;
    bool billiards;
  } cases[] = {{"uy", gh::Language::Uyghur, false},
               {"zh", gh::Language::ChineseSimplified, true},
               {"xx", gh::Language::ChineseSimplified, true}};  // not configured: the default
  for (const auto& c : cases) {
    Started s = StartWithLanguage(c.flag);
    EXPECT_EQ(s.language, c.language) << c.flag;
    EXPECT_EQ(s.billiardsMode, c.billiards) << c.flag;
    EXPECT_EQ(s.luaMode, c.billiards) << c.flag;
  }
}

TEST(GameInit, NegativeChannelIsSentAs99999) {
  // -1 is replaced by 99999, while 0 is the boundary value that must pass through unchanged.
  for (auto [channel, expected] : {std::pair{-1, "99999"}, std::pair{0, "0"}}) {
    StartWithLanguage("zh", channel);
    for (const char* header : {"channel", "channelId"}) {
      // The default headers are static, so they can still be read after the start-up objects are
      // gone. Find gives a pointer, checked for null before it is dereferenced.
      const std::string* value = HttpSetting::DefaultHeaders().Find(header);
      ASSERT_NE(value, nullptr) << header;
      EXPECT_EQ(*value, expected) << header;
    }
  }
}

}  // namespace
}  // namespace Game
