// Start sequence of the plug-in framework on the virtual clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/framework/builtin_plugins.h"
#include "platform/framework/patch_update_plugin.h"
#include "platform/framework/plugin_framework.h"

namespace gh::plugin_framework_test {
namespace {

// Points at the running fixture's log so that Stage objects, which are made through Register, can
// report to it. SetUp sets it and TearDown clears it; Stage uses it unchecked, so its hooks may
// run only in between.
std::vector<std::string>* g_log = nullptr;

class Stage : public StartupPlugin {
 public:
  Stage(std::string name, std::int32_t order, int frames) : name_(std::move(name)), order_(order), frames_(frames) {}
  std::string Name() const override { return name_; }
  std::int32_t StartOrder() const override { return order_; }
  void Init(const ConfigDataSet&) override { g_log->push_back("init " + name_); }
  // Contains co_await, so it is a coroutine even when frames_ is 0 and the loop suspends not once.
  // With 3 there are three frame waits between "begin" and "end", room for another stage's "begin"
  // to slip in if starts overlapped.
  Routine StartPlugin() override {
    g_log->push_back("begin " + name_);
    for (int i = 0; i < frames_; ++i) co_await NextFrame{};
    g_log->push_back("end " + name_);
    IsRunning = true;
  }

 private:
  std::string name_;
  std::int32_t order_;
  int frames_;
};

class FrameworkTest : public testing::Test {
 protected:
  void SetUp() override { g_log = &log; }
  void TearDown() override { g_log = nullptr; }
  std::vector<std::string> log;
  World world;
};

TEST_F(FrameworkTest, InitAllThenStartInAscendingOrderEachToItsEnd) {
  // The Lua-state plug-in, last, needs a main.lua to finish the sequence.
  auto patch = std::filesystem::temp_directory_path() /
               ("gamehost-framework-test-" + std::to_string(getpid()));
  // The process id in the path keeps test processes that run at the same time apart.
  std::filesystem::create_directories(patch);
  std::ofstream(patch / "main.lua") << "function main() end\n";
  PluginFramework framework(world, ConfigDataSet::Defaults(), {patch.string(), {}});
  // Registration order differs from start order: sorted by 5, -2147483647 and -1000, the stages
  // start as first, middle, late.
  framework.Register<Stage>("late", 5, 1);
  framework.Register<Stage>("first", -2147483647, 3);
  framework.Register<Stage>("middle", -1000, 2);
  framework.StartAll();
  // The stages alone wait 1 + 3 + 2 = 6 frames. The bound of 20 turns a stuck sequence into a
  // failed assertion instead of an endless loop.
  for (int i = 0; i < 20 && !framework.finished(); ++i) world.Tick(1.0 / 60);
  ASSERT_TRUE(framework.finished());
  std::vector<std::string> expected = {"init late", "init first", "init middle",  // registration order
                                       "begin first", "end first", "begin middle", "end middle",
                                       "begin late", "end late"};
  EXPECT_EQ(log, expected);
  // Host plug-ins sit between the framework's own at their start orders.
  std::vector<std::string> names;
  for (auto* p : framework.StartSequence()) names.push_back(p->Name());
  // LanguageModule and UIModule come even before a stage whose order is one above the smallest
  // 32-bit value.
  std::vector<std::string> sequence = {"LanguageModule", "UIModule", "first", "ResourceInit", "middle",
                                       "PatchUpdate", "late", "UIToLua", "LuaState"};
  EXPECT_EQ(names, sequence);
  framework.DisposeAll(true);
  std::filesystem::remove_all(patch);
}

TEST_F(FrameworkTest, PatchUpdateWaitsForTheCheckAnswerAndRetries) {
  std::vector<EventContextPtr> asked;
  PluginFramework late(world, ConfigDataSet::Defaults(), {});
  // The listener stores the context without confirming it, so the question stays open until the
  // test answers.
  late.AddListener(FrameworkEvents::PatchCheckUpdate, {this, 0}, [&](const EventContextPtr& c) { asked.push_back(c); });
  late.StartAll();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]->senderName, "PatchUpdate");
  world.Tick(1.0 / 60);
  EXPECT_EQ(asked.size(), 1u);  // still waiting
  // The answer is put into data before Confirm releases the waiting plug-in. Retry makes it raise
  // the event a second time by the next frame.
  asked[0]->data = CheckUpdateResult::Retry;
  asked[0]->Confirm();
  world.Tick(1.0 / 60);
  ASSERT_EQ(asked.size(), 2u);
  asked[1]->data = CheckUpdateResult::Nothing;
  asked[1]->Confirm();
  // Watches this plug-in and not finished(): no patch directory was given, and the last plug-in
  // needs a main.lua from it.
  for (int i = 0; i < 5 && !late.Find<PatchUpdatePlugin>()->IsRunning; ++i) world.Tick(1.0 / 60);
  EXPECT_EQ(late.Find<PatchUpdatePlugin>()->checks(), 2);
  EXPECT_TRUE(late.Find<PatchUpdatePlugin>()->IsRunning);
}

TEST_F(FrameworkTest, ChannelAndLanguageChangesRaiseEvents) {
  PluginFramework framework(world, ConfigDataSet::Defaults(), {});
  std::vector<std::string> seen;
  framework.AddListener(FrameworkEvents::ChannelChanged, {this, 0}, [&](const EventContextPtr&) { seen.push_back("channel"); });
  framework.AddListener(FrameworkEvents::LanguageChanged, {this, 0}, [&](const EventContextPtr&) { seen.push_back("lang"); });
  EXPECT_EQ(framework.ChannelId(), 1);
  framework.SetChannelId(7);
  // Setting the same id again raises nothing, hence a single "channel" below.
  framework.SetChannelId(7);
  framework.SetCurrentLanguage(Language::Uyghur);
  EXPECT_EQ(seen, (std::vector<std::string>{"channel", "lang"}));
}

// A start routine that ends by an exception does not let the start-up go on
// as if it had succeeded.
TEST_F(FrameworkTest, StartRoutineThatThrowsFailsTheStartUp) {
  struct Broken : StartupPlugin {
    std::string Name() const override { return "Broken"; }
    std::int32_t StartOrder() const override { return 5; }
    Routine StartPlugin() override {
      // Waiting a frame first moves the exception out of StartAll and into a tick, where the
      // routine is resumed.
      co_await NextFrame{};
      throw std::runtime_error("Invalid url: nowhere");
    }
  };
  PluginFramework framework(world, ConfigDataSet::Defaults(), {});
  framework.Register<Broken>();
  // Order 6 puts it right behind Broken, and with no frames to wait it would log "begin after" at
  // once if the sequence went on.
  framework.Register<Stage>("after", 6, 0);
  framework.StartAll();
  for (int i = 0; i < 10 && !world.application().quitRequested; ++i) world.Tick(1.0 / 60);
  EXPECT_FALSE(framework.finished());
  EXPECT_EQ(framework.failure(), "plug-in Broken failed to start (see the log above)");
  EXPECT_EQ(world.application().exitCode, 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "begin after"), 0);
}

TEST(ConfigDataSet, EntriesAndErrorsNameTheSetting) {
  auto config = ConfigDataSet::FromText(R"({"Game": {"WebServerUrl": "http://x"}, "Patch": {"ContinueIfUpdateFail": false}})");
  EXPECT_EQ(config.RequireString("Game", "WebServerUrl"), "http://x");
  EXPECT_FALSE(config.Value<bool>("Patch", "ContinueIfUpdateFail", true));
  EXPECT_EQ(config.Value<int>("Patch", "ContinueIfUpdateFail", 5), 5);  // wrong type: fallback
  try {
    // The text has no Prefs section; the error must name section and key joined by a dot.
    config.RequireString("Prefs", "sKEY");
    FAIL();
  } catch (const ConfigError& e) {
    EXPECT_NE(std::string(e.what()).find("Prefs.sKEY"), std::string::npos);
  }
  // Valid JSON, but the top level has to be an object.
  EXPECT_THROW(ConfigDataSet::FromText("[]"), ConfigError);
}

}  // namespace
}  // namespace gh::plugin_framework_test
