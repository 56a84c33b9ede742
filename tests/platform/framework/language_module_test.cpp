// The language module: dictionary installation, translation and formatting,
// and the order of what a change of language sets off.
#include <gtest/gtest.h>

#include <map>

#include "platform/framework/builtin_plugins.h"
#include "platform/framework/language_module.h"
#include "platform/framework/plugin_framework.h"

namespace gh {
namespace {

// Translates into the current language from a table; logs its calls.
class TableDictionary : public LanguageDictionary {
 public:
  // The log is the fixture's own, held by reference, so the dictionary's steps and those of events
  // and observers land in one list whose order can be compared.
  TableDictionary(std::vector<std::string>& log, int loadFrames)
      : log_(log), loadFrames_(loadFrames) {}
  Routine Load() override {
    log_.push_back("load");
    // With loadFrames 0 the loop never suspends, and the whole load finishes inside the call that
    // starts the routine.
    for (int i = 0; i < loadFrames_; ++i) co_await NextFrame{};
    log_.push_back("loaded");
  }
  void Unload() override { log_.push_back("unload"); }
  void SetCurrentLanguage(Language language) override {
    log_.push_back("dictionary " + std::to_string(static_cast<int>(language)));
    uyghur_ = language == Language::Uyghur;
  }
  std::string Get(std::string_view text) const override {
    if (uyghur_ && text == "确定") return "جەزملە";
    // The translation keeps the numbered placeholders, so arguments are matched by index after the
    // lookup and not against the original text.
    if (uyghur_ && text == "{0}号桌 {1}") return "ئۈستەل {0} {1}";
    return std::string(text);
  }

 private:
  std::vector<std::string>& log_;
  int loadFrames_;
  bool uyghur_ = false;
};

class Observer : public LanguageObserver {
 public:
  Observer(std::string name, std::vector<std::string>& log, int frames)
      : name_(std::move(name)), log_(log), frames_(frames) {}
  Routine OnLanguageChanged() override {
    log_.push_back(name_ + " begin");
    // The wait between "begin" and "end" makes it visible whether another observer starts before
    // this one is done.
    for (int i = 0; i < frames_; ++i) co_await NextFrame{};
    log_.push_back(name_ + " end");
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  int frames_;
};

class LanguageModuleTest : public testing::Test {
 protected:
  // The module is built from the framework and the framework from the world, so the members must
  // stay declared in that order.
  LanguageModuleTest() : framework(world, ConfigDataSet(), {}), module(framework) {}
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Tick(1.0 / 60);
  }
  World world;
  PluginFramework framework;
  LanguageModule module;
  std::vector<std::string> log;
};

TEST_F(LanguageModuleTest, InstallLoadsThenAppliesTheCurrentLanguageUnlessUnknown) {
  framework.SetCurrentLanguage(Language::Uyghur);
  world.routines().Start(module.Install(std::make_unique<TableDictionary>(log, 2)));
  // Starting a routine runs it up to its first wait, so "load" is logged before any frame has
  // passed.
  EXPECT_EQ(log, (std::vector<std::string>{"load"}));
  // The load waits two frames; the third leaves room for the steps after it.
  Frames(3);
  // 65 is the number behind Language::Uyghur. It is applied only after "loaded", so a dictionary
  // is not asked to switch language before its data is there.
  EXPECT_EQ(log, (std::vector<std::string>{"load", "loaded", "dictionary 65"}));
  EXPECT_EQ(module.Get("确定"), "جەزملە");
  EXPECT_EQ(module.Get("其他"), "其他") << "a text without an entry is its own translation";

  log.clear();
  framework.SetCurrentLanguage(Language::Unknown);
  // The change to Unknown may itself be logged by the first dictionary. Clearing again leaves only
  // what the second Install does.
  log.clear();
  world.routines().Start(module.Install(std::make_unique<TableDictionary>(log, 0)));
  EXPECT_EQ(log, (std::vector<std::string>{"unload", "load", "loaded"}))
      << "the old dictionary goes; Unknown: no language applied";
}

TEST_F(LanguageModuleTest, FormatsTheTranslatedText) {
  EXPECT_EQ(module.Format("{0}号桌 {1}", 3, "A"), "3号桌 A") << "no dictionary: as written";
  world.routines().Start(module.Install(std::make_unique<TableDictionary>(log, 0)));
  // The language is set on the module directly here, without going through the framework.
  module.SetCurrentLanguage(Language::Uyghur);
  EXPECT_EQ(module.Format("{0}号桌 {1}", 3, "A"), "ئۈستەل 3 A");
  // The text has no dictionary entry, and only argument 0 is given. The missing argument 2 leaves
  // the whole text untouched, so even {0} is not filled in.
  EXPECT_EQ(module.Format("{0} {2}", 1), "{0} {2}")
      << "placeholders without arguments show as written";
}

TEST_F(LanguageModuleTest, RightToLeftLanguages) {
  const std::pair<Language, bool> cases[] = {{Language::Arabic, true},
                                             {Language::Uyghur, true},
                                             {Language::ChineseSimplified, false},
                                             {Language::English, false},
                                             {Language::Unknown, false}};
  for (auto [language, rtl] : cases) EXPECT_EQ(LanguageModule::IsRightToLeft(language), rtl);
  EXPECT_EQ(static_cast<int>(Language::Arabic), 1);
}

TEST_F(LanguageModuleTest, AChangeRebuildsRaisesStepsThenAwaitsObserversInTurn) {
  world.routines().Start(module.Install(std::make_unique<TableDictionary>(log, 0)));
  log.clear();
  framework.AddListener(FrameworkEvents::LanguageChanged, {this, 1}, [&](const EventContextPtr& c) {
    log.push_back("event " + std::to_string(static_cast<int>(std::any_cast<Language>(c->data))));
    log.push_back("translated: " + module.Get("确定"));
  });
  module.AddChangeStep(this, [&](Language) { log.push_back("branch"); });
  // The first observer waits two frames and the second none. If they ran side by side, the second
  // would end before the first.
  Observer first("first", log, 2), second("second", log, 0);
  module.AddObserver(first);
  module.AddObserver(second);
  framework.SetCurrentLanguage(Language::Uyghur);
  // Everything up to the first observer's wait happens inside SetCurrentLanguage. The dictionary
  // switches before the event is raised, so a listener that asks for a text already gets the new
  // language.
  EXPECT_EQ(log, (std::vector<std::string>{"dictionary 65", "event 65", "translated: جەزملە",
                                           "branch", "first begin"}));
  EXPECT_TRUE(module.observersRunning());
  Frames(3);
  EXPECT_EQ(log.back(), "second end");
  // The log ends with "first end", "second begin", "second end", so the third entry from the back
  // is the first observer's end.
  EXPECT_EQ(log[log.size() - 3], "first end") << "the second waits for the first";
  EXPECT_FALSE(module.observersRunning());
  size_t before = log.size();
  framework.SetCurrentLanguage(Language::Uyghur);  // no change, nothing happens
  EXPECT_EQ(log.size(), before);
}

TEST(LanguageModulePlugin, TheFrameworksModuleTakesTheConfiguredLanguage) {
  World world;
  PluginFramework framework(
      world, ConfigDataSet(nlohmann::json{{"Language", {{"DefaultLanguage", 65}}}}), {});
  framework.StartAll();
  ASSERT_NE(framework.languageModule(), nullptr);
  // One frame is enough for the framework's own module to take over the language from the
  // configuration.
  world.Tick(1.0 / 60);
  EXPECT_EQ(framework.languageModule()->CurrentLanguage(), Language::Uyghur);
  framework.DisposeAll(true);
  // After disposal the framework answers null, so callers must not keep using the pointer they got
  // earlier.
  EXPECT_EQ(framework.languageModule(), nullptr);
}

}  // namespace
}  // namespace gh
