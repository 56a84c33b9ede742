// Utils on a world with a fixed wall clock, a running UI toolkit and a
// loopback HTTP server for downloads.
#include "util/utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "effects/radial_blur_filter.h"
#include "platform/device/device_identity.h"
#include "platform/device/vibrator.h"
#include "platform/device/wall_clock.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/world.h"
#include "platform/render/render_device.h"
#include "platform/ui/filter.h"
#include "platform/ui/gimage.h"
#include "platform/ui/groot.h"
#include "platform/ui/toolkit.h"
#include "support/http_test_server.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using Game::Utils;

class UtilsTest : public ::testing::Test {
 protected:
  UtilsTest() {
    // Downloads are saved below this path, so they stay inside the temporary folder.
    world.application().persistentDataPath = data.path().string();
    clock.SetFixedNow(0);
    clock.SetFixedUtcOffset(8 * 3600);
    world.SetService(&clock);
    toolkit = std::make_unique<gh::ui::Toolkit>(world);
  }

  // Simulated time only: n ticks of 1/60 s with no waiting in between.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Tick(1.0 / 60);
  }
  // Frames until `done` (real time passes: the server answers on its thread).
  template <class F>
  bool FramesUntil(F done) {
    // Gives up after 3000 rounds of at least 2 ms, about 6 seconds, so a lost answer fails the
    // test instead of hanging it.
    for (int i = 0; i < 3000 && !done(); ++i) {
      world.Tick(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asked once more, because the last tick may have completed the work.
    return done();
  }

  // Members are destroyed in reverse order: the toolkit before its world, and the world before the
  // clock it was given by address.
  gh::test::TempDir data;
  gh::WallClock clock;
  gh::World world;
  std::unique_ptr<gh::ui::Toolkit> toolkit;
};

TEST(UtilsConvert, Utf8BytesAndTheirReplacements) {
  EXPECT_EQ(Utils::ConvertStringToBytes("a\xE7\xBB\xB4"), (Utils::Bytes{'a', 0xE7, 0xBB, 0xB4}));
  // Both sides are std::string because the last row contains a zero byte, which a C string would
  // end at.
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  // One replacement stands for the longest start of a valid sequence, otherwise for a single byte.
  // E7 BB could have continued, so together they give one; A0 cannot follow ED, so ED A0 80 gives
  // three. The literals are split after an escape because \xFF followed by b would be read as one
  // longer hex escape.
  for (const Case& c : std::vector<Case>{
           {"ok \xE7\xBB\xB4\xF0\x9F\x8E\xB1",
            "ok \xE7\xBB\xB4\xF0\x9F\x8E\xB1"},  // 3- and 4-byte sequences
           {"a\xFF"
            "b",
            "a" + r + "b"},      // never a UTF-8 byte
           {"\xC0\xAF", r + r},  // overlong
           {"\xE7\xBB", r},      // cut short at the end
           {"\xE7\xBB"
            "x",
            r + "x"},                                         // cut short before ASCII
           {"\xED\xA0\x80", r + r + r},                       // a surrogate
           {std::string("z\0z", 3), std::string("z\0z", 3)},  // zeros are kept
       }) {
    std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(Utils::ConvertBytesToString(bytes), c.text) << c.bytes;
  }
}

TEST(UtilsConvert, NumbersToIntegersHaveDefinedResults) {
  struct IntCase {
    double number;
    std::int32_t result;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The way through 64 bits keeps the low 32 bits: 4294967301 becomes 5, and 2147483648 becomes
  // the smallest int. Fractions are cut toward zero; NaN, infinity and 1e30 give 0.
  for (const IntCase& c : std::vector<IntCase>{{4294967296.0 + 5, 5},
                                               {2147483648.0, -2147483647 - 1},
                                               {-1, -1},
                                               {3.7, 3},
                                               {-3.7, -3},
                                               {std::nan(""), 0},
                                               {inf, 0},
                                               {1e30, 0}})
    EXPECT_EQ(Utils::ConvertToInt(Utils::NumberToUInt64(c.number)), c.result) << c.number;

  EXPECT_EQ(Utils::ConvertToLong(-3.9), -3);
  // In contrast to the int conversion above, values out of range are clamped to the nearest limit
  // here.
  EXPECT_EQ(Utils::ConvertToLong(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(Utils::ConvertToLong(-inf), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(Utils::ConvertToLong(std::nan("")), 0);
}

TEST_F(UtilsTest, FormatDateInTheDevicesTimeZone) {
  // The last argument is seconds since 1970 in UTC; the clock's offset is added before formatting,
  // so 0 is 08:00 on the same day.
  EXPECT_EQ(Utils::FormatDate(world, "yyyy-MM-dd", 0), "1970-01-01");  // 8 hours east
  clock.SetFixedUtcOffset(-8 * 3600);
  // Eight hours west, the same instant is 16:00 on the day before.
  EXPECT_EQ(Utils::FormatDate(world, "yyyy-MM-dd", 0), "1969-12-31");
  EXPECT_EQ(Utils::FormatDate(world, "yyyy-MM-dd HH:mm:ss", 0), "1969-12-31 16:00:00");
  clock.SetFixedUtcOffset(0);
  // Single letters print without a leading zero, fff prints the fraction .25 as 250, and text in
  // single quotes is copied literally.
  EXPECT_EQ(Utils::FormatDate(world, "yy/M/d H:m:s.fff 'at' ddd, MMMM", 1704164645.25),
            "24/1/2 3:4:5.250 at Tue, January");
  EXPECT_EQ(Utils::FormatDate(world, "hh tt", 1704164645), "03 AM");
  // Nothing that is not a time of the years 1..9999.
  EXPECT_EQ(Utils::FormatDate(world, "yyyy", std::nan("")), "");
  EXPECT_EQ(Utils::FormatDate(world, "yyyy", std::numeric_limits<double>::infinity()), "");
  EXPECT_EQ(Utils::FormatDate(world, "yyyy", 1e20), "");
  // The first second of year 1 is still accepted: the lower bound is inclusive.
  EXPECT_EQ(Utils::FormatDate(world, "yyyy-MM-dd", -62135596800.0), "0001-01-01");
}

TEST_F(UtilsTest, ClockReadingsDifferByTheTimeZone) {
  // The clock takes milliseconds, unlike the seconds of FormatDate().
  clock.SetFixedNow(1700000000123);
  EXPECT_EQ(Utils::NowMilliSecondToUniversalTimeString(world), "1700000000123");
  // The local readings add the offset of 28800000 ms to the clock, giving 1700028800123.
  EXPECT_EQ(Utils::NowMilliSecondString(world), std::to_string(1700000000123 + 8 * 3600 * 1000ll));
  EXPECT_EQ(Utils::NowMilliSecond(world), 1700000000123 + 8 * 3600 * 1000ll);
}

TEST_F(UtilsTest, VibrationLevels) {
  struct Case {
    int duration;
    int milliseconds;
  };
  // The results are levels 200 ms apart, from 100 to 4900, and a duration drops to the level at or
  // below it: 299 gives 100, 1000 gives 900. Values outside are clamped, and the two int limits
  // must get there without overflowing on the way.
  for (const Case& c : std::vector<Case>{{50, 100},
                                         {100, 100},
                                         {299, 100},
                                         {300, 300},
                                         {499, 300},
                                         {1000, 900},
                                         {-5000, 100},
                                         {2000000000, 4900},
                                         {std::numeric_limits<int>::min(), 100},
                                         {std::numeric_limits<int>::max(), 4900}}) {
    Utils::Vibrate(world, c.duration);
    EXPECT_EQ(gh::Vibrator::Of(world).lastMilliseconds(), c.milliseconds) << c.duration;
  }
}

TEST_F(UtilsTest, DeviceIdentifierOnlyAfterConsent) {
  gh::DeviceIdentity& identity = gh::DeviceIdentity::Of(world);
  // The OAID is empty here, so once consent is given the engine id is the one returned.
  identity.Set("engine-id", "", 30);
  EXPECT_EQ(Utils::GetDeviceUniqueId(world), std::nullopt);
  identity.SetPrivacyAuthorized(true);
  EXPECT_EQ(Utils::GetDeviceUniqueId(world), "engine-id");
  identity.Set("engine-id", "oaid-1", 30);
  EXPECT_EQ(Utils::GetDeviceUniqueId(world), "oaid-1");
  identity.Set("engine-id", "oaid-1", 28);  // below the OAID service's lowest version
  // The OAID is still set, but with version 28 it is passed over for the engine id.
  EXPECT_EQ(Utils::GetDeviceUniqueId(world), "engine-id");
  EXPECT_EQ(Utils::EngineUid(world), "engine-id");
  EXPECT_FALSE(Utils::IsIdfaEnable());
  EXPECT_EQ(gh::DeviceIdentity::DesktopEngineDeviceId().size(), 32u);
}

TEST_F(UtilsTest, DownloadsIntoTheTemporaryFolderAtOnce) {
  // The body names the requested path, so a saved file shows which request it came from.
  gh::test::HttpTestServer server([](const gh::test::HttpRecord& r) {
    if (r.Path() == "/missing") return gh::test::HttpReply(404, "no", "text/plain");
    return gh::test::HttpReply(200, "content of " + r.Path(), "application/octet-stream");
  });
  const fs::path folder = data.path() / "caches" / "temp";
  EXPECT_EQ(Utils::GetTempSaveFolder(world), folder.string());

  std::vector<std::string> saved;
  int failed = 0;
  auto ok = gh::Callback<void(std::string)>([&](std::string p) { saved.push_back(p); });
  auto fail = gh::Callback<void()>([&] { ++failed; });
  auto good = Utils::DownloadFile(world, "a.txt", server.Url("/a"), ok, fail);
  auto missing = Utils::DownloadFile(world, "m.txt", server.Url("/missing"), ok, fail);
  ASSERT_TRUE(FramesUntil([&] { return good->isDone() && missing->isDone(); }));
  ASSERT_EQ(saved, std::vector<std::string>{(folder / "a.txt").string()});
  // A 404 counts as a failure: one call of fail, and its body is not saved.
  EXPECT_EQ(failed, 1);
  std::ifstream in(folder / "a.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "content of /a");
  EXPECT_FALSE(fs::exists(folder / "m.txt"));

  // Two downloads to one name: each writes all of its own content.
  saved.clear();
  auto first = Utils::DownloadFile(world, "same.txt", server.Url("/one"), ok, fail);
  auto second = Utils::DownloadFile(world, "same.txt", server.Url("/two"), ok, fail);
  ASSERT_TRUE(FramesUntil([&] { return first->isDone() && second->isDone(); }));
  EXPECT_EQ(saved.size(), 2u);
  std::ifstream same(folder / "same.txt");
  std::string content(std::istreambuf_iterator<char>(same), {});
  // Either download may finish last, but the file must hold one complete body and not a mixture.
  EXPECT_TRUE(content == "content of /one" || content == "content of /two") << content;
  // Partial files carry ".part" in their names; none may remain once the downloads are done.
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();

  // A stopped download writes nothing and tells nobody.
  auto stopped = Utils::DownloadFile(world, "stopped.txt", server.Url("/s"), ok, fail);
  EXPECT_TRUE(stopped->Stop());
  Frames(30);
  EXPECT_FALSE(fs::exists(folder / "stopped.txt"));
  // Still the one failure from /missing: stopping does not count as another.
  EXPECT_EQ(failed, 1);
}

TEST_F(UtilsTest, DownloadRefusesNamesOutsideTheFolderThroughFail) {
  int failed = 0, saved = 0;
  // "x..y" would stay inside the folder, yet it is refused as well, because two dots are not
  // accepted even within a name.
  for (std::string name : {"/etc/passwd", "a/b.txt", "..", "../x", "a\\b", "", "x..y"}) {
    auto d = Utils::DownloadFile(world, name, "http://127.0.0.1:1/x",
                                 gh::Callback<void(std::string)>([&](std::string) { ++saved; }),
                                 gh::Callback<void()>([&] { ++failed; }));
    // The failure is not reported from inside the call, so the caller holds the returned download
    // before fail runs.
    EXPECT_FALSE(d->isDone()) << "fails in a later frame: " << name;
  }
  // The name is fine here; the file: URL is what gets refused. The success callback may be empty.
  Utils::DownloadFile(world, "ok.txt", "file:///etc/passwd", {},
                      gh::Callback<void()>([&] { ++failed; }));
  Frames(1);
  // Seven names and one URL, all reported in a single tick.
  EXPECT_EQ(failed, 8);
  EXPECT_EQ(saved, 0);
  EXPECT_FALSE(fs::exists(data.path() / "caches" / "temp" / "ok.txt"));
}

TEST_F(UtilsTest, BlurFiltersArePooledPerKind) {
  auto& image = toolkit->root().Add<gh::ui::GImage>();
  Utils::SetGObjectBlur(world, image, 2);
  // The cast gives null for another kind of filter, so the assertion checks the kind as well as
  // the presence.
  auto blur = std::dynamic_pointer_cast<gh::ui::BlurFilter>(image.filter());
  ASSERT_TRUE(blur);
  Utils::SetGObjectBlur(world, image, 3);
  EXPECT_EQ(image.filter(), blur);  // one filter, the last size
  EXPECT_EQ(blur->blurSize, 3);
  // The filter works on a painted copy of the object, so painting mode goes on with it and off
  // again when it is cleared.
  EXPECT_TRUE(image.displayObject().paintingMode());

  Utils::ClearRadialBlur(world, image);  // not a radial blur: left alone
  EXPECT_EQ(image.filter(), blur);
  Utils::ClearGObjectBlur(world, image);
  EXPECT_EQ(image.filter(), nullptr);
  EXPECT_FALSE(image.displayObject().paintingMode());
  Utils::ClearGObjectBlur(world, image);  // nothing to clear

  // The pooled filter comes back; a radial blur replaces it.
  auto& other = toolkit->root().Add<gh::ui::GImage>();
  Utils::SetGObjectBlur(world, other, 1);
  // Clearing the first image returned its filter to the pool, and the second image receives that
  // same instance.
  EXPECT_EQ(other.filter(), blur);
  Utils::SetRadialBlur(world, other, 0.5f);
  auto radial = std::dynamic_pointer_cast<Game::RadialBlurFilter>(other.filter());
  ASSERT_TRUE(radial);
  // The overload without a direction blurs along (0, 1).
  EXPECT_EQ(radial->direction, gh::Vec2(0, 1));
  EXPECT_EQ(blur->target(), nullptr);  // the replaced blur was disposed
  Utils::SetRadialBlur(world, other, {1, 0}, 2);
  // Changing direction or size updates the radial filter in place instead of taking another.
  EXPECT_EQ(other.filter(), radial);
  EXPECT_EQ(radial->direction, gh::Vec2(1, 0));
  EXPECT_EQ(radial->blurSize, 2);
}

TEST_F(UtilsTest, RadialBlurRunsItsBlitsOnEachPainting) {
  auto& image = toolkit->root().Add<gh::ui::GImage>();
  image.SetSize(64, 32);
  Utils::SetRadialBlur(world, image, {1, 0}, 1);
  gh::RecordingRenderBackend* recording = gh::RenderDevice::Of(world).recording();
  // recording() yields null unless the device records its blits, and the checks below depend on
  // it.
  ASSERT_TRUE(recording);
  Frames(1);  // the headless toolkit paints what is in painting mode
  // One down-sampling, two cone passes, and one copy back.
  ASSERT_EQ(recording->blits.size(), 4u);
  // A blit without offsets counts as reach 0, so the empty list is not indexed.
  auto reach = [](const gh::BlitCommand& c) { return c.offsets.empty() ? 0.0f : c.offsets[0].x; };
  EXPECT_FLOAT_EQ(reach(recording->blits[0]), 1);                // down-sample: d
  EXPECT_FLOAT_EQ(reach(recording->blits[1]), 0.5f);             // cone 0: blurSize × 0 + 0.5
  EXPECT_FLOAT_EQ(reach(recording->blits[2]), 1.5f);             // cone 1: blurSize × 1 + 0.5
  // The fourth tap lies at five times the pass offset: 5 × 0.5 = 2.5.
  EXPECT_EQ(recording->blits[1].offsets[3], gh::Vec2(2.5f, 0));  // taps a, 2a, 3a, 5a
  EXPECT_EQ(recording->blits[0].material->shader(), Game::RadialBlurFilter::kBlurShader);
  const std::string painting = recording->blits[0].source.name;
  // rfind() from position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(painting.rfind("UIPainting:", 0), 0u);
  EXPECT_EQ(recording->blits[3].dest.name, painting);  // the result goes back onto the painting
  EXPECT_EQ(recording->blits[0].dest.width, 64);
  // Temporary targets taken for the passes are all given back within the frame.
  EXPECT_EQ(gh::RenderDevice::Of(world).temporariesInUse(), 0);

  // Below 0.01 the painting is left as it is.
  std::dynamic_pointer_cast<Game::RadialBlurFilter>(image.filter())->blurSize = 0.005f;
  // Drops the records of the first frame, so that the next check sees the second one alone.
  recording->blits.clear();
  Frames(1);
  EXPECT_TRUE(recording->blits.empty());
}

// Adds two scenes whose templates create a root object named after the scene, such as LobbyRoot,
// so a test can tell whether a scene's objects exist and not just whether it is listed.
class SceneTest : public UtilsTest {
 protected:
  SceneTest() {
    for (const char* name : {"Lobby", "FishRoom"})
      world.templates().Add(name, {{"name", std::string(name) + "Root"}});
  }
  std::vector<std::string> Loaded() {
    std::vector<std::string> names;
    auto& scenes = gh::SceneManager::Of(world);
    for (int i = 0; i < scenes.sceneCount(); ++i) names.push_back(scenes.GetSceneAt(i).name);
    return names;
  }
  std::string Active() { return gh::SceneManager::Of(world).GetActiveScene().name; }
  // Makes a callback that logs its label with the scene active when it runs. "lobby@Lobby"
  // therefore shows that the switch had happened before the callback.
  gh::Callback<void()> Note(std::string what) {
    return gh::Callback<void()>([this, what] { log.push_back(what + "@" + Active()); });
  }
  std::vector<std::string> log;
};

TEST_F(SceneTest, StartsRunOneAfterAnother) {
  Utils::StartGameScene(world, "Lobby", Note("lobby"));
  Utils::StartGameScene(world, "FishRoom", Note("fish"));
  EXPECT_TRUE(Utils::SceneOperationRunning(world));
  // kFrames covers one operation. The second start waits in the queue meanwhile, so only the first
  // callback has run.
  Frames(gh::SceneManager::kFrames);
  EXPECT_EQ(log, std::vector<std::string>{"lobby@Lobby"});
  EXPECT_EQ(Loaded(), std::vector<std::string>{"Lobby"});
  Frames(gh::SceneManager::kFrames);
  EXPECT_EQ(log, (std::vector<std::string>{"lobby@Lobby", "fish@FishRoom"}));
  EXPECT_EQ(Loaded(), std::vector<std::string>{"FishRoom"});  // single mode replaced the lobby
  Frames(1);
  // The objects are looked up one frame after the scene list has changed.
  EXPECT_EQ(world.Find("LobbyRoot"), nullptr);
  EXPECT_NE(world.Find("FishRoomRoot"), nullptr);
  EXPECT_FALSE(Utils::SceneOperationRunning(world));
}

TEST_F(SceneTest, StoppingTheOnlySceneLoadsTheEmptyOne) {
  Utils::StartGameScene(world, "FishRoom", {});
  Frames(gh::SceneManager::kFrames);
  Utils::StopGameScene(world, "Lobby", Note("not active"));  // not the active scene: at once
  EXPECT_EQ(log, std::vector<std::string>{"not active@FishRoom"});
  Utils::StopGameScene(world, "FishRoom", Note("stopped"));
  // Stopping the active scene takes frames, so its callback has not run yet.
  EXPECT_EQ(log.size(), 1u);
  Frames(gh::SceneManager::kFrames);
  // As the only scene cannot simply be unloaded, "Empty" is loaded in its place and is already
  // active when the callback runs.
  EXPECT_EQ(log.back(), "stopped@Empty");
  EXPECT_EQ(Loaded(), std::vector<std::string>{"Empty"});
}

TEST_F(SceneTest, UnloadsCallBackAndRefusalsAndUnknownScenesToo) {
  // The last loaded scene cannot be unloaded: the callback comes at once.
  Utils::StopGameScene(world, "Main", Note("main"));
  EXPECT_EQ(log, std::vector<std::string>{"main@Main"});
  // An unknown scene is logged, called back, and leaves no operation behind.
  Utils::StartGameScene(world, "Nowhere", Note("nowhere"));
  // The callback ran before StartGameScene() returned, with the active scene unchanged.
  EXPECT_EQ(log.back(), "nowhere@Main");
  EXPECT_FALSE(Utils::SceneOperationRunning(world));
  // With two scenes, stopping the active one unloads it and then calls back.
  auto& scenes = gh::SceneManager::Of(world);
  // Loaded through the SceneManager because StartGameScene() would replace "Main"; additive mode
  // keeps both.
  scenes.LoadSceneAsync("Lobby", gh::LoadSceneMode::Additive);
  Frames(gh::SceneManager::kFrames);
  // Required for the unload path: stopping a scene that is not active just calls back at once.
  ASSERT_TRUE(scenes.SetActiveScene("Lobby"));
  Utils::StopGameScene(world, "Lobby", Note("unloaded"));
  Frames(gh::SceneManager::kFrames);
  // The remaining scene has become active by the time the callback runs.
  EXPECT_EQ(log.back(), "unloaded@Main");
  EXPECT_EQ(Loaded(), std::vector<std::string>{"Main"});
}

}  // namespace
