// The framework's patch-update plug-in against a loopback server: a signed
// update installed and run by the Lua state, and every way an update can go
// wrong leaving the installed patch as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/framework/lua_state_plugin.h"
#include "platform/framework/patch_fixture.h"
#include "platform/framework/patch_update_plugin.h"
#include "platform/framework/plugin_framework.h"
#include "platform/log/logger.h"
#include "platform/lua/state.h"
#include "support/process.h"

namespace gh {
namespace {

using gh::test::HttpReply;
using gh::test::TempDir;
using Outcome = PatchUpdatePlugin::Outcome;

// mod.lua needs extra.lua, which the bundle lacks, so the value "v2 with extra" proves that both
// files of the patch are in use.
const patch::test::Files kBuild2 = {{"mod.lua", "return {value = 'v2 ' .. require('extra')}"},
                                    {"extra.lua", "return 'with extra'"}};

// What one start of the framework showed.
struct StartResult {
  Outcome outcome = Outcome::Pending;
  std::string problem;
  std::string failure;  // the framework's fatal failure, if any
  bool quit = false;
  std::string value;  // what the scripts found: the running patch's mod.lua
  std::vector<std::string> events;
  std::vector<float> progress;
  // Stays at -1 when the host was never asked about a download, which differs from being asked
  // about 0 bytes.
  double askedBytes = -1;
  int checks = 0;
};

// One device: its data folder and bundled patch outlive each run.
class Device {
 public:
  // The bundle is build 1 and yields the value "v1", so a run's value tells which patch its
  // scripts came from.
  Device() {
    bundle.Write("main.lua", "VALUE = require('mod').value\nfunction main() end\n");
    bundle.Write("mod.lua", "return {value = 'v1'}");
    bundle.Write("version.json", R"({"version": "1.0.0", "build": 1})");
  }

  // How the host answers.
  std::string offer = "1.0.0.2";
  std::string manifestUrl;
  bool confirmDownload = true;
  int netErrorConfirms = 0;  // network prompts answered "try again" before "cancel"
  // Runs just before the host answers "try again", so a test can repair the server between the two
  // attempts.
  std::function<void()> beforeTryingAgain;
  bool continueIfUpdateFail = true;
  std::string publicKey = patch::test::kPublicKeyHex;

  // Plays one launch from start to end. World and framework are new and end with the call, so only
  // the two folders carry anything over to the next Start. The listeners act as the host: they
  // note the question in events, then answer it from the device's settings. Once the loop stops,
  // the results are read from the plug-in, the framework and the Lua state.
  StartResult Start() {
    StartResult run;
    World world;
    world.application().persistentDataPath = data.path().string();
    auto config = ConfigDataSet::Defaults();
    config.Set("Patch", {{"ContinueIfUpdateFail", continueIfUpdateFail}, {"PublicKey", publicKey}});
    PluginFramework framework(world, config, {bundle.path().string(), {}});
    // A copy is counted down, so a second Start has the full number of confirmations again.
    int netConfirms = netErrorConfirms;
    auto record = [&](const char* name) {
      framework.AddListener(name, {this, 0},
                            [&run, name](const EventContextPtr&) { run.events.push_back(name); });
    };
    for (const char* name :
         {FrameworkEvents::PatchUpdateStart, FrameworkEvents::PatchUpdateComplete})
      record(name);
    framework.AddListener(FrameworkEvents::PatchCheckUpdate, {this, 0},
                          [&](const EventContextPtr& c) {
                            // The answer travels in the event itself: the data says that a check
                            // is wanted, and the entries name the offered version and where to get
                            // it. They must be filled in before Confirm, which hands the answer
                            // back.
                            c->data = CheckUpdateResult::NeedCheck;
                            c->dataSet["PATCH_VERSION_STRING"] = offer;
                            c->dataSet["PATCH_UPDATE_PATCH_URL"] = manifestUrl;
                            c->dataSet["PATCH_DOWNLOAD_APP_URL"] = "https://example.invalid/app";
                            c->Confirm();
                          });
    framework.AddListener(FrameworkEvents::PatchRequestDownloadPatches, {this, 0},
                          [&](const EventContextPtr& c) {
                            // Noted before the answer is given, so the question stands ahead of
                            // any event that the answer sets off.
                            run.events.push_back("download?");
                            run.askedBytes = std::any_cast<double>(c->data);
                            confirmDownload ? c->Confirm() : c->Cancel();
                          });
    framework.AddListener(FrameworkEvents::PatchRequestDownloadApp, {this, 0},
                          [&](const EventContextPtr& c) {
                            run.events.push_back("app?");
                            c->Cancel();
                          });
    framework.AddListener(FrameworkEvents::PatchNetError, {this, 0}, [&](const EventContextPtr& c) {
      run.events.push_back("net error");
      // With netErrorConfirms 1 the first prompt is confirmed and the second cancelled; with 0 the
      // first is already cancelled. That keeps a lasting failure from retrying without end.
      if (netConfirms-- > 0) {
        if (beforeTryingAgain) beforeTryingAgain();
        c->Confirm();
        c->Cancel();  // a second answer changes nothing
      } else {
        c->Cancel();
      }
    });
    framework.AddListener(
        FrameworkEvents::PatchUpdateProgress, {this, 0},
        [&](const EventContextPtr& c) { run.progress.push_back(std::any_cast<float>(c->data)); });
    framework.StartAll();
    // A start that hangs leaves the loop after 30 seconds, and the test then fails on its outcome
    // without blocking the run.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!framework.finished() && !world.application().quitRequested &&
           std::chrono::steady_clock::now() < deadline) {
      world.Tick(1.0 / 60);
      // The transfer happens in real time, so the loop gives it a millisecond per frame and does
      // not race through frames with nothing to do.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto* update = framework.Find<PatchUpdatePlugin>();
    run.outcome = update->outcome();
    run.problem = update->problem();
    run.checks = update->checks();
    run.failure = framework.failure();
    run.quit = world.application().quitRequested;
    // There is no state when start-up ended before the scripts, and value then stays empty.
    if (auto* lua = framework.Find<LuaStatePlugin>(); lua && lua->state()) {
      lua_getglobal(lua->state()->L(), "VALUE");
      // The text belongs to Lua and is only sure to live while it is on the stack, so it is copied
      // before the pop.
      if (const char* v = lua_tostring(lua->state()->L(), -1)) run.value = v;
      lua_pop(lua->state()->L(), 1);
    }
    return run;
  }

  TempDir data, bundle;
};

class PatchUpdateTest : public testing::Test {
 protected:
  // The default situation is a good build 2 on the server for a device that has build 1. Tests
  // then change one thing about it.
  void SetUp() override {
    server.Offer("1.0.0", 2, kBuild2);
    device.manifestUrl = server.ManifestUrl();
  }

  patch::test::PatchServer server;
  Device device;
};

TEST_F(PatchUpdateTest, SignedUpdateIsInstalledAndRunThenUpToDate) {
  StartResult first = device.Start();
  EXPECT_EQ(first.outcome, Outcome::Installed) << first.problem;
  EXPECT_EQ(first.value, "v2 with extra");
  // The host is asked first; the start event comes only after it has agreed.
  EXPECT_EQ(first.events, (std::vector<std::string>{"download?", FrameworkEvents::PatchUpdateStart,
                                                    FrameworkEvents::PatchUpdateComplete}));
  // Both files count: mod.lua differs from the bundled copy and extra.lua is not bundled at all.
  EXPECT_EQ(first.askedBytes,
            double(kBuild2.at("mod.lua").size() + kBuild2.at("extra.lua").size()));
  ASSERT_FALSE(first.progress.empty());
  EXPECT_FLOAT_EQ(first.progress.back(), 1.0f);
  // Progress never steps back, even where one file ends and the next begins.
  EXPECT_TRUE(std::is_sorted(first.progress.begin(), first.progress.end()));

  // Forgets the first run's requests, so the count below belongs to the second run alone.
  server.http().ClearRequests();
  StartResult second = device.Start();
  EXPECT_EQ(second.outcome, Outcome::UpToDate);
  EXPECT_EQ(second.value, "v2 with extra");
  EXPECT_TRUE(second.events.empty());
  EXPECT_EQ(server.http().RequestCount(), 0u);  // not even the manifest
}

TEST_F(PatchUpdateTest, RejectedUpdatesLeaveTheInstalledPatchRunningAndAreReported) {
  const std::string good3 = "return {value = 'v3'}";
  // Each case spoils build 3 in one way. problem is a piece of the expected message, and asksAgain
  // separates failures that a retry may cure from those where the content itself is wrong.
  struct Case {
    const char* name;
    std::function<void(patch::test::PatchServer&)> spoil;
    const char* problem;
    bool asksAgain;  // a network-class failure: the host is asked to try again
  } cases[] = {
      {"tampered file",
       [&](auto& s) { s.Override("mod.lua", HttpReply(200, std::string(good3.size(), 'x'))); },
       "digest", false},
      {"longer file", [&](auto& s) { s.Override("mod.lua", HttpReply(200, good3 + "--")); },
       "longer", false},
      {"bad signature",
       [&](auto& s) {
         // The manifest is correct for build 3 and only the key is wrong, so nothing but the
         // signature can refuse it.
         auto m = patch::test::ManifestOf("1.0.0", 3, {{"mod.lua", good3}});
         std::string text = m.ToJson();
         s.SetDocument(patch::SignedManifestDocument(
             text, patch::test::Sign(
                       text, "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb")));
       },
       "bad signature", false},
      {"other build signed",
       [&](auto& s) {
         // The signature is good, yet the document says build 4 while the host announced 1.0.0.3.
         // A signed manifest must also be the one that was offered.
         s.Offer("1.0.0", 4, {{"mod.lua", good3}});
       },
       "not 1.0.0.3", false},
      {"truncated",
       [&](auto& s) {
         // Only 5 bytes arrive, and with chunked transfer the shortfall shows only against the
         // size in the manifest. It is treated as a broken connection, so the host is asked.
         HttpReply shorter(200, good3.substr(0, 5));
         shorter.chunked = true;  // no length to tell the client it is short
         s.Override("mod.lua", shorter);
       },
       "truncated", true},
      {"server error",
       [&](auto& s) { s.Override("mod.lua", HttpReply(500, "oops", "text/plain")); }, "500", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Build 2 installed, then build 3 offered and spoilt.
    Device device;
    device.manifestUrl = server.ManifestUrl();
    // The server is shared by the cases and Offer keeps overrides, so the last case's damage has
    // to be removed before build 2 is served.
    server.ClearOverrides();
    server.Offer("1.0.0", 2, kBuild2);
    ASSERT_EQ(device.Start().outcome, Outcome::Installed);
    server.Offer("1.0.0", 3, {{"mod.lua", good3}});
    device.offer = "1.0.0.3";
    c.spoil(server);
    // Created after the good install, so the errors counted below come from the failing run.
    LogCapture log;
    StartResult run = device.Start();
    EXPECT_EQ(run.outcome, Outcome::Failed);
    EXPECT_NE(run.problem.find(c.problem), std::string::npos) << run.problem;
    EXPECT_EQ(run.value, "v2 with extra");  // start-up went on with the installed build
    EXPECT_EQ(run.failure, "");
    // The device confirms no retries, so a network failure asks exactly once.
    EXPECT_EQ(std::count(run.events.begin(), run.events.end(), "net error"), c.asksAgain ? 1 : 0);
    EXPECT_EQ(
        std::count(run.events.begin(), run.events.end(), FrameworkEvents::PatchUpdateComplete), 0);
    EXPECT_GE(log.Count(LogLevel::Error, "", "PatchUpdate"), 1u);
  }
}

TEST_F(PatchUpdateTest, InterruptedDownloadResumesWithTheFilesAlreadyVerified) {
  server.Override("mod.lua", HttpReply(503, "busy", "text/plain"));
  StartResult failed = device.Start();  // extra.lua arrives, mod.lua fails, the host gives up
  EXPECT_EQ(failed.outcome, Outcome::Failed);
  // No patch was installed before, so the scripts run from the bundle.
  EXPECT_EQ(failed.value, "v1");
  server.ClearOverrides();
  server.http().ClearRequests();
  // The file fails once more at the start of the second run; the server recovers only when the
  // host answers "try again".
  server.Override("mod.lua", HttpReply(503, "busy", "text/plain"));
  device.netErrorConfirms = 1;
  device.beforeTryingAgain = [&] { server.ClearOverrides(); };
  StartResult resumed = device.Start();
  EXPECT_EQ(resumed.outcome, Outcome::Installed) << resumed.problem;
  EXPECT_EQ(resumed.value, "v2 with extra");
  // The first request gets the 503 and the second the file. extra.lua was kept from the failed run
  // because its digest had been verified.
  EXPECT_EQ(server.FileRequests(),
            (std::vector<std::string>{"mod.lua", "mod.lua"}));  // never extra.lua again
}

TEST_F(PatchUpdateTest, ContinueIfUpdateFailFalseEndsStartUpWithAClearMessage) {
  // The content does not match the signed manifest, so the update fails without a question to the
  // host.
  server.Override("extra.lua", HttpReply(200, "return 'evil'!!!!!!!!"));
  device.continueIfUpdateFail = false;
  StartResult run = device.Start();
  EXPECT_EQ(run.outcome, Outcome::Failed);
  EXPECT_TRUE(run.quit);
  EXPECT_NE(run.failure.find("patch update failed"), std::string::npos) << run.failure;
  // The message names the setting that turned a failed update into the end of start-up, so whoever
  // reads it knows what to change.
  EXPECT_NE(run.failure.find("ContinueIfUpdateFail"), std::string::npos) << run.failure;
  EXPECT_EQ(run.value, "");  // the scripts never started
}

TEST_F(PatchUpdateTest, DeclinedOrImpossibleUpdatesGoOnWithWhatIsInstalled) {
  struct Case {
    const char* name;
    std::function<void(Device&)> set;
    Outcome outcome;
    const char* event;
  } cases[] = {
      {"download declined", [](Device& d) { d.confirmDownload = false; }, Outcome::Refused,
       "download?"},
      {"newer application", [](Device& d) { d.offer = "1.1.0.1"; }, Outcome::Refused, "app?"},
      {"older application", [](Device& d) { d.offer = "0.9.0.7"; }, Outcome::UpToDate, nullptr},
      {"not newer", [](Device& d) { d.offer = "1.0.0.1"; }, Outcome::UpToDate, nullptr},
      {"unreadable offer", [](Device& d) { d.offer = "latest"; }, Outcome::UpToDate, nullptr},
      {"no key", [](Device& d) { d.publicKey = ""; }, Outcome::Failed, nullptr},
      {"not a web URL", [](Device& d) { d.manifestUrl = "file:///etc/passwd"; }, Outcome::Failed,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Device device;
    device.manifestUrl = server.ManifestUrl();
    c.set(device);
    StartResult run = device.Start();
    EXPECT_EQ(run.outcome, c.outcome) << run.problem;
    EXPECT_EQ(run.value, "v1");
    EXPECT_EQ(run.failure, "");
    // A null event means that the run must raise none of the recorded events.
    EXPECT_EQ(run.events, c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{});
  }
  // The server outlives the loop, so one check covers the cases together: none of them fetched a
  // patch file.
  EXPECT_TRUE(server.FileRequests().empty());
}

}  // namespace
}  // namespace gh
