// Sound through SDL_mixer for real, on SDL's dummy driver (no device
// needed): sources play their clips on mixer channels, loop, follow their
// volume, overlap one-shots and stop.
#include "platform/audio/sdl_mixer_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace gh {
namespace {

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    auto backend = SdlMixerAudioBackend::Open(&error);
    if (!backend) GTEST_SKIP() << error;
    mixer = backend.get();
    AudioSystem& audio = AudioSystem::Of(world);
    audio.SetClipRoot(std::filesystem::path(GAMEHOST_SOURCE_DIR) / "examples/patch");
    audio.SetBackend(std::move(backend));
    clip = audio.LoadClip("sounds/billiards/pot.wav");
    ASSERT_NE(clip, nullptr);
    source = &world.CreateGameObject("Sound_1").AddComponent<AudioSource>();
    source->playOnAwake = false;
  }

  World world;
  SdlMixerAudioBackend* mixer = nullptr;
  AudioClipPtr clip;
  AudioSource* source = nullptr;
};

TEST_F(MixerTest, PlayLoopVolumeAndStop) {
  EXPECT_STREQ(mixer->driver(), "dummy");
  source->SetClip(clip);
  source->SetLoop(true);
  source->SetVolume(0.5f);
  source->Play();
  EXPECT_EQ(mixer->PlayingOn(*source), 1);
  EXPECT_EQ(mixer->VolumeOf(*source), 64);
  source->SetVolume(1.0f);  // plays under way follow the source
  EXPECT_EQ(mixer->VolumeOf(*source), 128);
  source->Stop();
  EXPECT_EQ(mixer->PlayingOn(*source), 0);
}

TEST_F(MixerTest, OneShotsOverlapAndKeepTheirScale) {
  source->SetVolume(0.8f);
  source->PlayOneShot(clip, 0.5f);
  source->PlayOneShot(clip, 1.0f);
  EXPECT_EQ(mixer->PlayingOn(*source), 2);
  source->SetVolume(0.4f);
  EXPECT_EQ(mixer->VolumeOf(*source), 51);       // the newest: 0.4 x 1.0
  world.DestroyImmediate(source->gameObject());  // a source that goes stops its sound
  source = nullptr;
}

TEST_F(MixerTest, MoreVoicesThanChannelsStillPlay) {
  for (int i = 0; i < 40; ++i) source->PlayOneShot(clip);
  EXPECT_EQ(mixer->PlayingOn(*source), 40);
  mixer->SetPaused(true);
  mixer->SetPaused(false);
  source->Stop();
  EXPECT_EQ(mixer->PlayingOn(*source), 0);
}

}  // namespace
}  // namespace gh
