// The Game plug-in against the development back end on loopback: the update
// check's outcomes, the query it sends, progress, the game-configuration
// loop, the configuration handed to the scripts and the error report.
#include <gtest/gtest.h>

#include <thread>

#include "devserver/dev_server.h"
#include "fishing/paths/fish_path_config.h"
#include "net/http/http_setting.h"
#include "platform/framework/builtin_plugins.h"
#include "platform/framework/channel_plugin.h"
#include "platform/framework/error_record.h"
#include "platform/framework/language_module.h"
#include "platform/framework/lua_state_plugin.h"
#include "platform/framework/plugin_framework.h"
#include "platform/framework/ui_module.h"
#include "platform/log/logger.h"
#include "platform/lua/state.h"
#include "platform/web/web_request_pump.h"
#include "startup/events.h"
#include "startup/game_init.h"
#include "startup/game_plugin.h"
#include "support/http_test_server.h"
#include "support/process.h"

namespace Game {
namespace {

using gh::CheckUpdateResult;
using nlohmann::json;

// What the test windows were shown with.
struct Shown {
  std::string window;
  // Stays empty for a window shown without the three prompt arguments.
  std::string text;
  std::function<void()> confirm, cancel;
  gh::UILayer layer;
};
// The framework creates the windows through a factory that gets just the window arguments, so they
// record through this pointer. It is set by the fixture that owns the list and null outside its
// lifetime.
std::vector<Shown>* g_shown = nullptr;

// Stand-ins for the confirm popup and the loading view.
class TestWindow : public gh::UIWindow {
 public:
  // The address names package Test and item Box, which the fixture writes as ui/Test.json.
  explicit TestWindow(std::string name)
      : UIWindow({"ui://Test/Box", {"Test"}, gh::WindowOpen::Sync, false}),
        name_(std::move(name)) {}

 protected:
  // Three arguments mean a prompt: text, confirm and cancel, in that order. The casts demand
  // exactly these types and throw std::bad_any_cast otherwise, so a change to what the plug-in
  // passes is noticed here.
  void SetData(const gh::WindowArgs& args) override {
    Shown shown{name_, "", nullptr, nullptr, layer()};
    if (args.size() == 3) {
      shown.text = std::any_cast<std::string>(args[0]);
      shown.confirm = std::any_cast<std::function<void()>>(args[1]);
      shown.cancel = std::any_cast<std::function<void()>>(args[2]);
    }
    g_shown->push_back(std::move(shown));
  }

 private:
  std::string name_;
};

class GamePluginTest : public testing::Test {
 protected:
  GamePluginTest() {
    g_shown = &shown;
    // The server must run before Init, which puts its address into the configuration.
    server.Start();
    world.CreateGameObject("WebRequests").AddComponent<gh::WebRequestPump>();
    patch.Write("ui/Test.json", R"({"items": {"Box": {"width": 10, "height": 10}}})");
  }
  ~GamePluginTest() override { g_shown = nullptr; }

  // The Game plug-in (and GameInit's channel headers) initialised against
  // `url`, with test windows for "confirm" and "loading" unless told not to.
  void Init(int channel = 1, bool continueIfUpdateFail = true, std::string url = "",
            bool windows = true) {
    auto config = gh::ConfigDataSet::Defaults();
    // An empty url stands for the development server of this fixture; a case passes its own to
    // provoke a connection or URL failure.
    config.Set("Game", {{"WebServerUrl", url.empty() ? server.httpUrl() : url}});
    config.Set("Channel", {{"Id", channel}});
    config.Set("Patch", {{"ContinueIfUpdateFail", continueIfUpdateFail}});
    // Init runs several times in some tests. The old framework is destroyed first, so that two of
    // them do not exist on the same world at once.
    framework.reset();
    framework = std::make_unique<gh::PluginFramework>(
        world, config, gh::FrameworkSettings{patch.path().string(), {}});
    framework->Register<gh::ChannelPlugin>();
    framework->Register<gh::LanguageModulePlugin>().CreateModule();
    auto& ui = framework->Register<gh::UIModulePlugin>();
    ui.CreateModule();
    if (windows)
      for (const char* name : {"confirm", "loading"})
        ui.module()->RegisterWindow(
            name, [name](const gh::WindowArgs&) { return std::make_unique<TestWindow>(name); });
    // GameInit is registered and initialised before the Game plug-in, and the channel is applied
    // once both have read the configuration.
    auto& init = framework->Register<GameInit>();
    game = &framework->Register<GamePlugin>();
    init.Init(config);
    game->Init(config);
    init.UpdateChannel();
  }

  // A patch-update event with a context whose answers are counted.
  struct Asked {
    gh::EventContextPtr context;
    // Shared counters, because the context's actions keep their own copies and may be called after
    // Raise has returned this struct by value.
    std::shared_ptr<int> confirms = std::make_shared<int>(0), cancels = std::make_shared<int>(0);
  };
  Asked Raise(const char* event, std::any data, std::string sender = "PatchUpdate") {
    Asked asked;
    asked.context = std::make_shared<gh::EventContext>();
    asked.context->senderName = std::move(sender);
    asked.context->data = std::move(data);
    asked.context->confirmAction = [c = asked.confirms] { ++*c; };
    asked.context->cancelAction = [c = asked.cancels] { ++*c; };
    framework->Dispatch(event, asked.context);
    return asked;
  }

  // Ticks until `done` or about 10 s of real time.
  template <class F>
  void TickUntil(F done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      world.Tick(1.0 / 60);
      // The pause gives the server real time to answer, while each tick advances the world by a
      // sixtieth of a second.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  struct Check {
    // Remains Nothing when the context's data never became a result, so a test should look at the
    // confirm count as well.
    CheckUpdateResult result = CheckUpdateResult::Nothing;
    std::map<std::string, std::string, std::less<>> settings;
    int confirms = 0;                // when the answer came
    std::shared_ptr<int> confirmed;  // from then on
  };
  // Raises the update check as the patch-update plug-in does and waits for its answer.
  Check AskCheck() {
    auto context = std::make_shared<gh::EventContext>();
    context->senderName = "PatchUpdate";
    // A string placeholder, so that the cast to CheckUpdateResult gives null until the plug-in has
    // stored an answer.
    context->data = std::string("unanswered");
    auto confirms = std::make_shared<int>(0);
    context->confirmAction = [confirms] { ++*confirms; };
    framework->Dispatch(gh::FrameworkEvents::PatchCheckUpdate, context);
    // Either sign ends the wait. A Retry stores its result without confirming, so waiting for a
    // confirm alone would run to the time limit.
    TickUntil([&] { return *confirms > 0 || std::any_cast<CheckUpdateResult>(&context->data); });
    for (int i = 0; i < 3; ++i) world.Tick(1.0 / 60);  // a second confirm would come now
    Check check;
    if (auto* r = std::any_cast<CheckUpdateResult>(&context->data)) check.result = *r;
    check.settings = context->dataSet;
    // A snapshot, whereas confirmed shares the live counter. With Retry the snapshot is 0 and the
    // counter becomes 1 after the button is pressed.
    check.confirms = *confirms;
    check.confirmed = confirms;
    return check;
  }

  // Members are destroyed in reverse order: the framework goes first, then the world, and the
  // server last.
  gh::dev::DevServer server;
  gh::test::TempDir patch;
  std::vector<Shown> shown;
  gh::World world;
  std::unique_ptr<gh::PluginFramework> framework;
  GamePlugin* game = nullptr;
};

TEST(GamePluginSizes, FormatSizeString) {
  struct Case {
    // The unit is chosen before rounding: 1048575 is below 1048576, so it stays in K and 1023.999
    // rounds to 1024.00K. Plain bytes keep their fraction without padding, as 512.5B shows.
    double size;
    const char* text;
  } cases[] = {{0, "0B"},          {1023, "1023B"},       {512.5, "512.5B"},
               {1024, "1.00K"},    {1536, "1.50K"},       {1048575, "1024.00K"},
               {1048576, "1.00M"}, {1073741824, "1.00G"}, {5.5 * 1073741824, "5.50G"}};
  for (const auto& c : cases) EXPECT_EQ(GamePlugin::FormatSizeString(c.size), c.text) << c.size;
}

TEST_F(GamePluginTest, EveryCheckAnswerEndsInOneConfirmOrTheRetryPrompt) {
  const auto Nothing = CheckUpdateResult::Nothing;
  struct Case {
    const char* name;
    int status;
    const char* answer;
    CheckUpdateResult result;
    // Separates two ways to end in Nothing: a refusal or a decode error passes without this
    // warning, while an answer with missing or mistyped fields is warned about.
    bool warns;  // a malformed answer
  } cases[] = {
      {"offer", 200,
       R"({"code": 0, "data": {"version": "1.0.0", "build": 7, "appUrl": "https://a", "packageUrl": "https://p",
           "streamingAsset": "https://s"}})",
       CheckUpdateResult::NeedCheck, false},
      {"refused code", 200, R"({"code": 1})", Nothing, false},
      {"no data", 200, R"({"code": 0})", Nothing, true},
      {"text code", 200, R"({"code": "0", "data": {}})", Nothing, true},
      {"no code", 200, R"({"data": {}})", Nothing, true},
      {"build as text", 200,
       R"({"code": 0, "data": {"version": "1.0.0", "build": "7", "appUrl": "", "packageUrl": "",
           "streamingAsset": ""}})",
       Nothing, true},
      {"missing url", 200, R"({"code": 0, "data": {"version": "1.0.0", "build": 7}})", Nothing,
       true},
      {"empty answer", 200, "", Nothing, true},
      {"not an object", 200, "[1, 2]", Nothing, false},  // a decode error
      {"server error", 500, R"({"code": 0})", CheckUpdateResult::Retry, false},
  };
  // A single framework serves all cases, so each check must work after the one before it, whatever
  // that one's outcome.
  Init();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.SetAnswer("/index/check", c.status, c.answer);
    gh::LogCapture log;
    Check check = AskCheck();
    EXPECT_EQ(check.result, c.result);
    // The Retry prompt's confirm button answers; every other path confirms once.
    EXPECT_EQ(check.confirms, c.result == CheckUpdateResult::Retry ? 0 : 1);
    if (c.result == CheckUpdateResult::Retry) {
      // An ASSERT, since the lines below index the first window.
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, "联网失败，请检查网后重试");
      shown[0].confirm();  // the user tries again
      EXPECT_EQ(*check.confirmed, 1);
    } else {
      EXPECT_TRUE(shown.empty());
    }
    // Emptied before the next case, which expects to find either no window or exactly one.
    shown.clear();
    EXPECT_EQ(log.Count(gh::LogLevel::Warning, "update check answer", "Game") > 0, c.warns);
    if (c.result == CheckUpdateResult::NeedCheck) {
      // The version and the build number are joined with a dot: "1.0.0" and 7 give 1.0.0.7.
      EXPECT_EQ(check.settings.at("PATCH_VERSION_STRING"), "1.0.0.7");
      EXPECT_EQ(check.settings.at("PATCH_DOWNLOAD_APP_URL"), "https://a");
      EXPECT_EQ(check.settings.at("PATCH_UPDATE_PATCH_URL"), "https://p");
      EXPECT_EQ(check.settings.at("PATCH_STREAMING_URL"), "https://s");
    } else {
      // A check without an offer must leave no settings behind, not even the fields that could be
      // read.
      EXPECT_TRUE(check.settings.empty());
    }
  }
}

TEST_F(GamePluginTest, CheckFailuresByErrorClass) {
  struct Case {
    const char* name;
    std::string url;
    CheckUpdateResult result;
  } cases[] = {
      {"refused connection", "http://127.0.0.1:" + std::to_string(gh::test::UnusedLoopbackPort()),
       CheckUpdateResult::Retry},                              // NetError
      {"invalid URL", "nowhere", CheckUpdateResult::Nothing},  // URLError
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server address comes from the configuration, so each case needs a new framework.
    Init(1, true, c.url);
    Check check = AskCheck();
    EXPECT_EQ(check.result, c.result);
    // A refused connection may succeed later and waits for the user at the prompt. A malformed URL
    // cannot improve by retrying, so the start is confirmed at once without an update.
    EXPECT_EQ(check.confirms, c.result == CheckUpdateResult::Retry ? 0 : 1);
  }
}

TEST_F(GamePluginTest, CheckQueryHasTheDefaultHeadersThenItsData) {
  Init(-1);
  AskCheck();
  auto requests = server.Received("/index/check");
  ASSERT_EQ(requests.size(), 1u);
  const std::string& target = requests[0].target;
  // Among the defaults the channel is 99999 for a negative one; the data names it as it is.
  const std::string data = "&os=android&channelId=-1";
  ASSERT_GE(target.size(), data.size());
  // The data must be the very end of the request target, after the default headers.
  EXPECT_EQ(target.substr(target.size() - data.size()), data) << target;
  // find gives the first occurrence. If os=android stood in the data alone, it would be found one
  // character past the start of the suffix and the comparison below would fail, as it also would
  // for npos.
  size_t headerOs = target.find("os=android");
  size_t headerChannel = target.find("channelId=99999");
  EXPECT_LT(headerOs, target.size() - data.size()) << target;
  EXPECT_LT(headerChannel, target.size() - data.size()) << target;
  EXPECT_NE(target.find("app_version="), std::string::npos);
}

TEST_F(GamePluginTest, PatchProgressDrivesTheLoadingBar) {
  Init();
  std::vector<double> bar;
  Events::UIEvent().AddListener(
      EventNames::StartProgressUpdate, {this, 0},
      [&](const gh::EventPayload& p) { bar.push_back(std::any_cast<float>(p)); });
  gh::LogCapture log;
  // Takes std::any so that one helper can send a float, a double, an int, a text or nothing at
  // all.
  auto progress = [&](std::any data) {
    framework->Dispatch(gh::FrameworkEvents::PatchUpdateProgress, std::move(data), "PatchUpdate");
  };
  // The download fills the first 0.8 of the bar, so 0.5 gives 0.4 and 0.25 gives 0.2. A value of 3
  // is clamped to 1 and shows 0.8; -1 shows 0.
  progress(0.5f);
  progress(0.25);  // any number
  progress(3);     // clamped
  progress(-1.0f);
  progress(std::string("half"));  // not a number: ignored
  progress(std::any());
  framework->Dispatch(gh::FrameworkEvents::PatchUpdateComplete, std::any(), "PatchUpdate");
  // The listener refers to the local vector, and the event outlives the test, so it has to be
  // removed with the same key before the vector is gone.
  Events::UIEvent().RemoveListener(EventNames::StartProgressUpdate, {this, 0});
  // Four numbers and the completion make five entries; the text and the empty value add none but
  // give the two warnings counted below.
  ASSERT_EQ(bar.size(), 5u);
  EXPECT_FLOAT_EQ(bar[0], 0.4f);
  EXPECT_FLOAT_EQ(bar[1], 0.2f);
  EXPECT_FLOAT_EQ(bar[2], 0.8f);
  EXPECT_FLOAT_EQ(bar[3], 0.0f);
  EXPECT_FLOAT_EQ(bar[4], 0.8f);  // complete
  EXPECT_EQ(log.Count(gh::LogLevel::Warning, "not a number", "Game"), 2u);
}

TEST_F(GamePluginTest, GameConfigurationIsAskedAgainLessAndLessOftenUntilItArrives) {
  Init();
  // A server error counts as temporary, so the plug-in goes on asking.
  server.SetAnswer("/Beforelogin/gameConfig", 503, "{}");
  std::vector<double> bar;
  Events::UIEvent().AddListener(
      EventNames::StartProgressUpdate, {this, 0},
      [&](const gh::EventPayload& p) { bar.push_back(std::any_cast<float>(p)); });
  world.routines().Start(game->StartPlugin(), this);
  // About 8 s of frames: a request every frame would be hundreds.
  std::vector<double> askedAt;
  for (int i = 0; i < 480; ++i) {
    world.Tick(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Notes the world time of the frame in which the request count was seen to grow, at most one
    // entry a frame.
    if (server.Received("/Beforelogin/gameConfig").size() > askedAt.size())
      askedAt.push_back(world.time().unscaledTime);
  }
  // With these pauses the requests fall at about 0, 0.5, 1.5, 3.5 and 7.5 s, so five fit into the
  // 480 frames. The range allows for the time the answers take.
  ASSERT_GE(askedAt.size(), 3u);  // asked again...
  EXPECT_LE(askedAt.size(), 6u);  // ...after pauses of 0.5, 1, 2, 4 s
  // The last gap must be one of the long pauses, which rules out a fixed short interval.
  EXPECT_GE(askedAt.back() - askedAt[askedAt.size() - 2], 2.0);
  EXPECT_FALSE(game->gameConfigCompleted());
  server.SetAnswer("/Beforelogin/gameConfig", 200, R"({"code": 0, "data": {"goods_config": []}})");
  TickUntil([&] { return game->IsRunning; });
  EXPECT_TRUE(game->IsRunning);
  // What is kept is the content of "data", without the surrounding answer and its code.
  EXPECT_EQ(game->gameConfigJson(), json({{"goods_config", json::array()}}));
  ASSERT_FALSE(bar.empty());
  // The bar reaches its end once the configuration has arrived, past the 0.8 at which the download
  // stops.
  EXPECT_FLOAT_EQ(bar.back(), 1.0f);
  Events::UIEvent().RemoveListener(EventNames::StartProgressUpdate, {this, 0});
  EXPECT_EQ(
      HttpSetting::DefaultHeaders().Find("lang") ? *HttpSetting::DefaultHeaders().Find("lang") : "",
      "zh");
}

TEST_F(GamePluginTest, AnUndecodableConfigurationEndsTheAttemptsWithoutOne) {
  Init();
  // The status is 200, so the request itself succeeded. Asking again is meant for failed requests,
  // not for an answer that cannot be decoded.
  server.SetAnswer("/Beforelogin/gameConfig", 200, "not json");
  world.routines().Start(game->StartPlugin(), this);
  TickUntil([&] { return game->IsRunning; });
  EXPECT_TRUE(game->IsRunning);
  // Completed means that the attempts are over, not that there is a configuration, so a caller
  // must test gameConfigJson as well.
  EXPECT_TRUE(game->gameConfigCompleted());
  EXPECT_FALSE(game->gameConfigJson());
  EXPECT_EQ(server.Received("/Beforelogin/gameConfig").size(), 1u);
}

TEST_F(GamePluginTest, ErrorReportBodyAndType) {
  Init();
  auto record = gh::ErrorRecord{"main.lua:3: boom", "stack traceback:\n\tmain.lua:3", "main",
                                gh::LogType::Exception};
  framework->Dispatch(gh::FrameworkEvents::Report, std::any(record), "ErrorReport");
  // The report travels as a web request, so it reaches the server some frames after the event.
  TickUntil([&] { return !server.Received("/load/error").empty(); });
  auto requests = server.Received("/load/error");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  // The body is the type name, a colon, the message, a line break and the trace, percent-encoded
  // with lower-case digits: a colon becomes %3a, a space %20 and a line break %0a. rfind from
  // position 0 tests that the text starts with it.
  const std::string& body = requests[0].body;
  EXPECT_EQ(
      body.rfind(
          "type=4&body=Exception%3amain.lua%3a3%3a%20boom%0astack%20traceback%3a%0a%09main.lua%3a3",
          0),
      0u)
      << body;
  EXPECT_NE(body.find("&os=android"), std::string::npos) << body;  // the default headers follow
}

TEST_F(GamePluginTest, PromptTextsWithAndWithoutTheExitWarning) {
  using namespace gh::FrameworkEvents;
  struct Case {
    const char* name;
    const char* event;
    std::any data;
    const char* sender;
    const char* text;  // "" when nothing is shown
    // Applies to prompts whose sender is PatchUpdate; the same network error from another sender
    // gets the plain text.
    bool warns;        // the exit warning applies
  } cases[] = {
      {"new application", PatchRequestDownloadApp, std::any(std::string("https://app")),
       "PatchUpdate", "检测到最新版本，是否前往下载", true},
      {"size", PatchRequestDownloadPatches, std::any(1536.0), "PatchUpdate",
       "需要下载1.50K资源，是否继续", true},
      {"size as integer", PatchRequestDownloadPatches, std::any(2048), "PatchUpdate",
       "需要下载2.00K资源，是否继续", true},
      {"zero size", PatchRequestDownloadPatches, std::any(0.0), "PatchUpdate",
       "需要下载少量资源，是否继续", true},
      {"negative size", PatchRequestDownloadPatches, std::any(-5.0), "PatchUpdate",
       "需要下载少量资源，是否继续", true},
      {"size as text", PatchRequestDownloadPatches, std::any(std::string("big")), "PatchUpdate",
       "需要下载少量资源，是否继续", true},
      {"no size", PatchRequestDownloadPatches, std::any(), "PatchUpdate",
       "需要下载少量资源，是否继续", true},
      {"network", PatchNetError, std::any(), "PatchUpdate", "联网失败，请检查网后重试", true},
      {"network elsewhere", PatchNetError, std::any(), "Other", "联网失败，请检查网后重试", false},
      {"channel SDK", PluginInitError, std::any(), "QuickSdk", "联网失败，请检查网后重试", false},
      {"other plug-in", PluginInitError, std::any(), "Other", "", false},
  };
  for (bool continueIfUpdateFail : {true, false}) {
    // The exit warning depends on a configuration value, so the framework is built anew for each
    // of the two settings.
    Init(1, continueIfUpdateFail);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (continueIfUpdateFail ? " (continue)" : " (exit)"));
      shown.clear();
      Asked asked = Raise(c.event, c.data, c.sender);
      // A failed initialisation prompts for the channel plug-in QuickSdk, while the same event
      // from another plug-in must show nothing.
      if (!*c.text) {
        EXPECT_TRUE(shown.empty());
        continue;
      }
      ASSERT_EQ(shown.size(), 1u);
      // The warning is added only when a failed update may not be skipped, because cancelling then
      // ends the game.
      bool warning = c.warns && !continueIfUpdateFail;
      EXPECT_EQ(shown[0].text, std::string(c.text) + (warning ? "\n取消后将退出游戏" : ""));
      EXPECT_EQ(shown[0].layer, gh::UILayer::Loading);
      // The window's buttons are the context's own actions.
      shown[0].cancel();
      EXPECT_EQ(*asked.cancels, 1);
      shown[0].confirm();
      EXPECT_EQ(*asked.confirms, 1);
    }
  }
}

TEST_F(GamePluginTest, PromptsAreTranslatedAndTheLoadingViewShows) {
  class Dictionary : public gh::LanguageDictionary {
   public:
    gh::Routine Load() override { co_return; }
    void Unload() override {}
    void SetCurrentLanguage(gh::Language) override {}
    // The first key still contains {0}: the pattern must be looked up before the size is inserted,
    // since a text already holding 3.00M would find no entry. The warning is looked up separately,
    // line break included.
    std::string Get(std::string_view text) const override {
      if (text == "需要下载{0}资源，是否继续") return "fetch {0}?";
      if (text == "\n取消后将退出游戏") return " (cancel quits)";
      return std::string(text);
    }
  };
  Init(1, false);
  // No tick follows, so the dictionary must be in use as soon as its installing routine has been
  // started.
  world.routines().Start(framework->languageModule()->Install(std::make_unique<Dictionary>()),
                         this);
  Raise(gh::FrameworkEvents::PatchRequestDownloadPatches, std::any(3.0 * 1048576));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "fetch 3.00M? (cancel quits)");
  Raise(gh::FrameworkEvents::PatchUpdateStart, std::any());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].window, "loading");
  EXPECT_EQ(shown[1].layer, gh::UILayer::Loading);
  // The loading view gets no arguments, so SetData leaves both actions empty.
  EXPECT_FALSE(shown[1].confirm);  // no arguments
}

TEST_F(GamePluginTest, WithoutAConfirmWindowPromptsAreLoggedAndAnsweredYes) {
  // The last argument leaves out the confirm and loading windows.
  Init(1, true, "", false);
  gh::LogCapture log;
  Asked asked = Raise(gh::FrameworkEvents::PatchRequestDownloadPatches, std::any(10.0));
  EXPECT_EQ(log.Count(gh::LogLevel::Info, "需要下载10B资源，是否继续", "Game"), 1u);
  EXPECT_EQ(*asked.confirms, 0);  // not at once: a retry must not hammer the back end
  // Forty frames are about 0.67 s, enough for the delayed answer to arrive; the count below also
  // shows that it comes once.
  for (int i = 0; i < 40; ++i) world.Tick(1.0 / 60);
  EXPECT_EQ(*asked.confirms, 1);
  EXPECT_EQ(*asked.cancels, 0);
}

// The whole start against the back end: the scripts get the configuration
// before main(), and only when there is one.
class GameStartTest : public testing::Test {
 protected:
  struct Started {
    std::string log;  // what the scripts recorded, in order
    std::string failure;
  };
  // Runs a whole start with the given text as GameNetConfig.lua. World and framework are local, so
  // each call begins afresh, while the server and its received requests are shared by the calls of
  // a test.
  Started Start(const char* gameNetConfigModule, bool waitForReport = false) {
    gh::test::TempDir patch;
    // LOG is kept if it already exists, so a note that InitGameConfig made before this file ran is
    // not lost.
    patch.Write("main.lua", "LOG = LOG or ''\nfunction main() LOG = LOG .. 'main;' end\n");
    patch.Write("GameNetConfig.lua", gameNetConfigModule);
    gh::World world;
    world.CreateGameObject("WebRequests").AddComponent<gh::WebRequestPump>();
    auto config = gh::ConfigDataSet::Defaults();
    config.Set("Game", {{"WebServerUrl", server.httpUrl()}});
    config.Set("Channel", {{"Id", -3}});
    gh::PluginFramework framework(world, config, {patch.path().string(), {}});
    framework.Register<GamePlugin>();
    framework.StartAll();
    // Ends when the start has finished or failed, or after 5000 frames, so a hanging start gives a
    // failed comparison.
    for (int i = 0; i < 5000 && !framework.finished() && framework.failure().empty(); ++i) {
      world.Tick(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The error reports of this run reach the back end in a later frame.
    for (int i = 0; i < 300 && waitForReport && server.Received("/load/error").empty(); ++i) {
      world.Tick(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Must be called while this framework is alive; the test compares versions after it is gone.
    FishPathConfig::CheckVersion();  // remembers the running patch's version
    Started started{"", framework.failure()};
    // A start that failed early may have no Lua plug-in or no state, and the log then stays empty.
    if (auto* lua = framework.Find<gh::LuaStatePlugin>(); lua && lua->state()) {
      lua_getglobal(lua->state()->L(), "LOG");
      // Copied out before the framework is destroyed at the end of this function and the Lua state
      // with it.
      if (const char* s = lua_tostring(lua->state()->L(), -1)) started.log = s;
    }
    return started;
  }

  GameStartTest() { server.Start(); }
  gh::dev::DevServer server;
};

TEST_F(GameStartTest, InitGameConfigBeforeMainWithTheChannelAndTheJson) {
  const char* module = R"(
    function InitGameConfig(channel, text)
      LOG = (LOG or '') .. 'init ' .. channel .. ' ' .. text .. ';'
    end)";
  server.SetAnswer("/Beforelogin/gameConfig", 200, R"({"code": 0, "data": {"login_config": []}})");
  // The channel reaches the script as configured, -3, and the JSON is the content of "data"
  // written without spaces.
  EXPECT_EQ(Start(module).log, R"(init -3 {"login_config":[]};main;)");
  server.SetAnswer("/Beforelogin/gameConfig", 200, R"({"code": 0})");  // no "data"
  // Without "data" there is nothing to hand over: InitGameConfig is skipped and main still runs.
  EXPECT_EQ(Start(module).log, "main;");
  gh::LogCapture log;
  server.SetAnswer("/Beforelogin/gameConfig", 200, R"({"code": 0, "data": {}})");
  // "data" is an empty object here, which still counts as a configuration, so InitGameConfig is
  // called and raises its error.
  Started failing = Start("function InitGameConfig() error('bad config') end", true);
  EXPECT_EQ(failing.log, "main;");  // the scripts still run
  EXPECT_EQ(log.Count(gh::LogLevel::Error, "InitGameConfig fail:::: ", "Game"), 1u);
  EXPECT_EQ(log.Count(gh::LogLevel::Error, "bad config", "Game"), 1u);
  // The logged error went to the back end as a report.
  auto reports = server.Received("/load/error");
  // Exactly one report in spite of three starts, so the two before caused none.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].body.find("body=Error%3aInitGameConfig%20fail"), std::string::npos)
      << reports[0].body;
  // Fish paths follow the running patch: version 1.0.0 build 0 here.
  EXPECT_FALSE(FishPathConfig::CheckVersion("1.0.0.0"));
  EXPECT_TRUE(FishPathConfig::CheckVersion("1.0.0.1"));
}

}  // namespace
}  // namespace Game
