/*
 * Checks the sound manager against an audio system whose silent back end records each play by
 * source and by clip. Effects play on numbered channels, each a source named Sound_N, while music
 * has a source of its own and native sounds go through a separate pool with its own table of ids.
 * Time moves only when a test ticks the world, so clip ends and music positions are exact. The
 * manager is a single instance shared by the whole process, so each test has to purge it before
 * its world goes.
 */
#include "audio/sound_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <thread>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/world.h"
#include "platform/ui/package_registry.h"
#include "platform/ui/toolkit.h"

namespace Game {
namespace {

using gh::Vec3;

const std::filesystem::path kPatch = std::filesystem::path(GAMEHOST_SOURCE_DIR) / "examples/patch";
// The lengths matter: the tests tick the world to points just before or after these clips end.
constexpr const char* kRail = "sounds/billiards/hit_rail.wav";  // 0.15 s
constexpr const char* kPot = "sounds/billiards/pot.wav";        // 0.3 s

class SoundManagerTest : public ::testing::Test {
 protected:
  SoundManagerTest() { gh::AudioSystem::Of(world).SetClipRoot(kPatch); }
  // Runs before the world member is destroyed, and keeps one test's switches and volumes from
  // reaching the next.
  ~SoundManagerTest() override { SoundManager::PurgeInstance(); }

  // The first call creates the manager in this test's world; later calls return the same one.
  SoundManager& manager() { return SoundManager::GetInstance(world); }
  size_t PlaysOn(const std::string& source) {
    return gh::AudioSystem::Of(world).silent()->PlaysOn(source).size();
  }

  gh::World world;
};

// Also covers the whole life of the instance: created on first use, purged, then created anew with
// nothing carried over.
TEST_F(SoundManagerTest, StartsSilentWithItsOwnObjectAndChannels) {
  SoundManager& m = manager();
  EXPECT_EQ(SoundManager::Instance(), &m);
  EXPECT_EQ(&SoundManager::GetInstance(world), &m);
  EXPECT_EQ(m.gameObject().name(), "SoundManager");
  EXPECT_TRUE(m.gameObject().GetComponent<gh::AudioListener>());
  ASSERT_TRUE(m.musicSource());
  EXPECT_EQ(m.musicSource()->gameObject().name(), "Music");
  EXPECT_FALSE(m.musicEnable());
  EXPECT_FALSE(m.soundEnable());

  // With effects off the play is dropped for good: enabling them afterwards doesn't bring it back.
  // The next play goes to another channel, so the two can't be confused.
  m.PlaySound(kRail);
  EXPECT_EQ(PlaysOn("Sound_0"), 0u);
  m.SetSoundEnable(true);
  m.PlaySound(kRail, 3, 0.5f);
  ASSERT_EQ(PlaysOn("Sound_3"), 1u);
  EXPECT_FLOAT_EQ(gh::AudioSystem::Of(world).silent()->PlaysOn("Sound_3")[0].volume, 0.5f);
  EXPECT_EQ(m.GetAudioSource(3).transform().parent(), &m.transform());

  // Identities, not addresses: a new manager may reuse the freed one's memory.
  gh::ObjectRef<SoundManager> old(m);
  const std::uint64_t oldId = m.InstanceId();
  SoundManager::PurgeInstance();
  EXPECT_EQ(SoundManager::Instance(), nullptr);
  world.Tick(0.01);  // the old object goes at the end of the frame
  EXPECT_TRUE(old.Expired());
  SoundManager& fresh = manager();
  EXPECT_NE(fresh.InstanceId(), oldId);
  EXPECT_FALSE(fresh.soundEnable());  // nothing is kept
}

TEST_F(SoundManagerTest, MutexPlaysAreDroppedWhileTheChannelSounds) {
  SoundManager& m = manager();
  m.SetSoundEnable(true);
  auto rail = m.LoadClip(kRail);
  ASSERT_TRUE(rail);
  // The trace for the 0.15 s clip: started at 0, it is still busy at 0.1 s and has ended at 0.2 s.
  // Of the four mutex plays on channel 7, only the first and the last are recorded.
  m.PlaySoundMutex(rail, Vec3(1, 2, 3), 7, 1.0f);
  m.PlaySoundMutex(rail, Vec3(1, 2, 3), 7, 1.0f);  // busy: dropped, not queued
  EXPECT_EQ(PlaysOn("Sound_7"), 1u);
  EXPECT_EQ(m.GetAudioSource(7).transform().position(), Vec3(1, 2, 3));
  world.Tick(0.1);
  m.PlaySoundMutex(rail, 7);
  EXPECT_EQ(PlaysOn("Sound_7"), 1u);
  world.Tick(0.1);  // 0.2 s: the 0.15 s clip has ended
  m.PlaySoundMutex(rail, 7);
  EXPECT_EQ(PlaysOn("Sound_7"), 2u);
  // The form without a position moves the channel back to the origin, so it doesn't inherit the
  // (1, 2, 3) of the earlier play.
  EXPECT_EQ(m.GetAudioSource(7).transform().position(), Vec3(0));

  m.PlaySound(rail, 7);  // the plain form overlaps
  EXPECT_EQ(PlaysOn("Sound_7"), 3u);
  m.PlaySound(rail, 7, 0.0f);  // no volume: nothing
  m.SetSoundVolume(7, 0);
  m.PlaySound(rail, 7);  // a silent channel: nothing
  m.PlaySound(gh::AudioClipPtr{}, 7);
  EXPECT_EQ(PlaysOn("Sound_7"), 3u);

  m.SetSoundEnable(false);  // stops what plays
  EXPECT_FALSE(m.GetAudioSource(7).isPlaying());
}

TEST_F(SoundManagerTest, EffectVolumeFollowsTheScaleUnlessTheChangeIsTiny) {
  SoundManager& m = manager();
  gh::AudioSource& a = m.GetAudioSource(1);
  EXPECT_FLOAT_EQ(a.volume(), 1);
  // A step of 0.005 is ignored altogether: neither the stored scale nor the channel moves. The
  // step to 0.5 is large enough and reaches the channel that already exists.
  m.SetSoundVolume(0.995f);
  EXPECT_FLOAT_EQ(m.soundScale(), 1);
  EXPECT_FLOAT_EQ(a.volume(), 1);
  m.SetSoundVolume(0.5f);
  EXPECT_FLOAT_EQ(a.volume(), 0.5f);
  EXPECT_FLOAT_EQ(m.GetAudioSource(2).volume(), 0.5f);  // new channels take the scale
}

TEST_F(SoundManagerTest, MusicLoopsReplaysOnAskAndResumesFromTheStart) {
  SoundManager& m = manager();
  gh::AudioSource& music = *m.musicSource();
  m.PlayMusic(kPot);
  EXPECT_FALSE(music.isPlaying());  // music is off
  m.SetMusicEnable(true);
  EXPECT_TRUE(music.isPlaying());
  EXPECT_TRUE(music.loop());
  // 0.5 s into a 0.3 s loop is 0.2 s into its second round. Looping isn't a new play, so the count
  // for Music is still 1 below.
  world.Tick(0.5);
  EXPECT_TRUE(music.isPlaying());  // looping past the 0.3 s clip
  EXPECT_NEAR(music.time(), 0.2f, 1e-4);

  m.PlayMusic(kPot);  // the same clip, no replay: unchanged
  EXPECT_NEAR(music.time(), 0.2f, 1e-4);
  EXPECT_EQ(PlaysOn("Music"), 1u);
  m.PlayMusic(kPot, true);
  EXPECT_NEAR(music.time(), 0, 1e-6);
  EXPECT_EQ(PlaysOn("Music"), 2u);

  // Moves the music off the start first; otherwise a resume that continued from the paused place
  // would also read 0.
  world.Tick(0.1);
  m.PauseMusic();
  EXPECT_FALSE(music.isPlaying());
  m.ResumeMusic();
  EXPECT_NEAR(music.time(), 0, 1e-6);  // from the beginning
  m.SetMusicEnable(false);
  EXPECT_FALSE(music.isPlaying());
  m.ResumeMusic();  // music off: stays silent
  EXPECT_FALSE(music.isPlaying());
}

TEST_F(SoundManagerTest, RandomFormsPickFromTheArray) {
  SoundManager& m = manager();
  m.SetSoundEnable(true);
  // An empty array is no error; there is just nothing to pick.
  m.RandomPlaySound({}, 1.0f, 0);
  EXPECT_EQ(PlaysOn("Sound_0"), 0u);
  std::vector<gh::AudioClipPtr> clips{m.LoadClip("sounds/billiards/hit_ball_1.wav"),
                                      m.LoadClip("sounds/billiards/hit_ball_2.wav")};
  // If the picks are even and independent, about 20 of the 40 fall on each clip. One clip getting
  // five or fewer then happens about once in 700,000 runs, so the bounds below can tell a stuck
  // choice from bad luck.
  for (int i = 0; i < 40; ++i) m.RandomPlaySound(clips, Vec3(0, 0, 1), 0.5f, 4);
  auto* silent = gh::AudioSystem::Of(world).silent();
  EXPECT_EQ(silent->PlaysOn("Sound_4").size(), 40u);
  EXPECT_GT(silent->PlaysOf("hit_ball_1").size(), 5u);
  EXPECT_GT(silent->PlaysOf("hit_ball_2").size(), 5u);
  m.RandomPlaySoundMutex(clips, 1.0f, 4);  // busy channel
  EXPECT_EQ(silent->PlaysOn("Sound_4").size(), 40u);
}

// A pool that loads at once on the calling thread and remembers what it was asked.
struct FakePool : NativeSoundPool {
  int streams;
  // The logs belong to the test and are only pointed to, because the pool itself is handed over to
  // the manager.
  std::vector<std::string>* loads;
  std::vector<std::pair<int, float>>* plays;
  FakePool(int s, std::vector<std::string>* l, std::vector<std::pair<int, float>>* p)
      : streams(s), loads(l), plays(p) {}
  // The id is the number of loads asked for so far. A path containing "never" is counted but gets
  // no callback, which stands for a load that doesn't finish; the loads after it still get the
  // next number.
  void Load(const std::string& path, bool persistent, std::function<void(int)> loaded) override {
    loads->push_back(path + (persistent ? " persistent" : ""));
    if (path.find("never") == std::string::npos) loaded(static_cast<int>(loads->size()));
  }
  // A single volume has to reach both sides unchanged, so recording the left one is enough.
  int Play(int id, float left, float right, int priority, int loop, float rate) override {
    EXPECT_EQ(left, right);
    EXPECT_EQ(priority, 1);
    EXPECT_EQ(loop, 0);
    EXPECT_EQ(rate, 1.0f);
    plays->push_back({id, left});
    return 1;
  }
};

TEST_F(SoundManagerTest, NativeSoundsPlayOnlyOnceLoadedFromTheVersionsPatchFolder) {
  // Set before the manager exists, so its helper can't have seen another version. The dots become
  // underscores: 1.2.3 gives patches/1_2_3.
  world.application().version = "1.2.3";
  SoundManager& m = manager();
  EXPECT_EQ(m.helper()->filePrefix(), "patches/1_2_3");
  EXPECT_TRUE(m.helper()->usePersistent());
  std::vector<std::string> loads;
  std::vector<std::pair<int, float>> plays;
  int streams = 0;
  m.SetNativeSoundPoolFactory([&](int n) {
    streams = n;
    return std::make_unique<FakePool>(n, &loads, &plays);
  });
  m.PrepareANASounds({"/a.ogg", "/never.ogg", "/b.ogg"});
  // Three paths ask for 30 streams; the desktop test below gets 20 for two.
  EXPECT_EQ(streams, 30);
  ASSERT_EQ(loads.size(), 3u);
  EXPECT_EQ(loads[0], "patches/1_2_3/a.ogg persistent");

  m.PlaySoundANA("/b.ogg", 0, 0.4f);  // effects off does not matter here
  m.PlaySoundANA("/never.ogg");
  ASSERT_EQ(plays.size(), 1u);
  // /b.ogg was the third load, so its id is 3 even though /never.ogg, the second, never reported
  // back.
  EXPECT_EQ(plays[0], std::make_pair(3, 0.4f));

  m.helper()->OnSoundLoaded("/b.ogg", 99);  // a second load keeps the first id
  EXPECT_EQ(m.helper()->FileId("/b.ogg"), 3);
  // Once the table is empty the path has no id, so the play is dropped without asking the pool.
  m.helper()->ClearAllSounds();
  m.PlaySoundANA("/b.ogg");
  EXPECT_EQ(plays.size(), 1u);
}

TEST_F(SoundManagerTest, TheDesktopPoolLoadsOnItsOwnThread) {
  // The process id keeps test processes running at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("gh_ana_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "patches/1_0_0");
  std::filesystem::copy_file(kPatch / kRail, dir / "patches/1_0_0/rail.wav",
                             std::filesystem::copy_options::overwrite_existing);
  world.application().version = "1.0.0";
  world.application().persistentDataPath = dir.string();
  SoundManager& m = manager();
  // Only a view: the manager owns the pool. The factory runs again for the second preparation and
  // points this at the new pool, so the pointer must be read afresh after each PrepareANASounds.
  DesktopSoundPool* pool = nullptr;
  m.SetNativeSoundPoolFactory([&](int n) {
    auto p = std::make_unique<DesktopSoundPool>(n, dir, dir);
    pool = p.get();
    return p;
  });
  m.PrepareANASounds({"/rail.wav", "/missing.wav"});
  ASSERT_TRUE(pool);
  // Loading happens on another thread, so the ids may be looked at only after it has gone idle;
  // without the wait, /rail.wav might not have one yet.
  pool->WaitIdle();
  EXPECT_TRUE(m.helper()->FileId("/rail.wav"));
  EXPECT_FALSE(m.helper()->FileId("/missing.wav"));  // never finishes loading
  m.PlaySoundANA("/rail.wav");
  m.PlaySoundANA("/missing.wav");
  ASSERT_EQ(pool->plays().size(), 1u);
  EXPECT_EQ(pool->plays()[0].path, "patches/1_0_0/rail.wav");
  EXPECT_EQ(pool->maxStreams(), 20);

  // A new preparation starts from a clean table: the new pool numbers its
  // sounds afresh, so an old id would play another file.
  std::filesystem::copy_file(kPatch / kPot, dir / "patches/1_0_0/pot.wav",
                             std::filesystem::copy_options::overwrite_existing);
  m.PrepareANASounds({"/pot.wav"});
  pool->WaitIdle();
  EXPECT_FALSE(m.helper()->FileId("/rail.wav"));
  m.PlaySoundANA("/rail.wav");
  m.PlaySoundANA("/pot.wav");
  // The count is 1 and not 2 because this pool is new and has its own list; the play of /rail.wav
  // found no id and added nothing.
  ASSERT_EQ(pool->plays().size(), 1u);
  EXPECT_EQ(pool->plays()[0].path, "patches/1_0_0/pot.wav");
  SoundManager::PurgeInstance();
  std::filesystem::remove_all(dir);
}

TEST_F(SoundManagerTest, NonFiniteVolumesAreRefusedAndChangeNothing) {
  SoundManager& m = manager();
  // Effects are on so that the final count of 0 on channel 4 comes from the refusals. The music
  // volume is set to 0.7 so that an unchanged value differs from a default of 1.
  m.SetSoundEnable(true);
  m.SetMusicEnable(true);
  m.SetMusicVolume(0.7f);
  gh::AudioSource& channel = m.GetAudioSource(4);
  const auto rail = m.LoadClip(kRail);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The last two calls fix where the check stands: an empty array and a native sound that was
  // never prepared would play nothing anyway, yet the volume is refused first.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"SetMusicVolume", [&] { m.SetMusicVolume(nan); }},
      {"SetSoundVolume", [&] { m.SetSoundVolume(inf); }},
      {"SetSoundVolume", [&] { m.SetSoundVolume(4, -inf); }},
      {"PlaySound", [&] { m.PlaySound(rail, 4, nan); }},
      {"PlaySoundMutex", [&] { m.PlaySoundMutex(kRail, 4, inf); }},
      {"RandomPlaySound", [&] { m.RandomPlaySound({rail}, Vec3(0), nan, 4); }},
      {"RandomPlaySoundMutex", [&] { m.RandomPlaySoundMutex({}, nan, 4); }},
      {"PlaySoundANA", [&] { m.PlaySoundANA("/a.ogg", 0, nan); }},
  };
  for (const auto& [operation, call] : calls) {
    try {
      call();
      ADD_FAILURE() << operation << " took a non-finite volume";
    } catch (const std::invalid_argument& e) {
      // The message names the form that was called, so the random forms mustn't report the name of
      // a plain play they may rely on.
      EXPECT_EQ(e.what(), std::string(operation) + ": the volume must be a finite number");
    }
  }
  EXPECT_FLOAT_EQ(m.musicSource()->volume(), 0.7f);
  EXPECT_FLOAT_EQ(m.soundScale(), 1);
  EXPECT_FLOAT_EQ(channel.volume(), 1);
  EXPECT_EQ(PlaysOn("Sound_4"), 0u);
}

}  // namespace
}  // namespace Game

namespace Game {
namespace {

TEST(SoundManagerUIClips, UIURLsResolveThroughTheToolkitsSoundItems) {
  gh::World world;
  gh::AudioSystem::Of(world).SetClipRoot(kPatch);
  gh::ui::Toolkit toolkit(world);
  toolkit.packages().AddPackageFromText("Sfx", R"({"items": {
      "Rail": {"type": "sound", "file": "sounds/billiards/hit_rail.wav"},
      "Logo": {"type": "image", "file": "logo.png"}}})");
  SoundManager& m = SoundManager::GetInstance(world);
  // Both ways must lead to the same clip object, not to two copies of the file. Two null pointers
  // would be equal as well, which is why the next check is needed.
  EXPECT_EQ(m.LoadClip("ui://Sfx/Rail"), m.LoadClip(kRail));
  EXPECT_NE(m.LoadClip("ui://Sfx/Rail"), nullptr);
  EXPECT_EQ(m.LoadClip("ui://Sfx/Logo"), nullptr) << "not a sound";
  EXPECT_EQ(m.LoadClip("ui://Sfx/None"), nullptr);
  // Must come before the end of the function, where the toolkit and the world are destroyed.
  SoundManager::PurgeInstance();
}

}  // namespace
}  // namespace Game
