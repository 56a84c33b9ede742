/*
 * Drives the sound manager from Lua and checks the outcome on the C++ side. The fixture gives the
 * Lua state a world and registers the bindings; a script then calls the methods in their various
 * argument forms, and the test reads the resulting channels, volumes and recorded plays from the
 * same single manager. The order of the script's calls matters, since effects and music start
 * switched off.
 */
#include "audio/lua_sound_manager.h"

#include <gtest/gtest.h>

#include "audio/sound_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/world.h"
#include "platform/lua/lua_fixture.h"

namespace Game {
namespace {

class LuaSoundManagerTest : public gh::lua::testing::LuaTest {
 protected:
  LuaSoundManagerTest() {
    gh::AudioSystem::Of(world).SetClipRoot(std::filesystem::path(GAMEHOST_SOURCE_DIR) /
                                           "examples/patch");
    // The script's GetInstance() passes no world, so the world is left in the registry for the
    // bindings.
    lua_pushlightuserdata(L, &world);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
    gh::lua::Binder b(state_);
    RegisterSoundManagerLua(b);
  }
  // The manager outlives a test unless purged. This body runs before the world member is
  // destroyed, so the manager goes while its world still exists.
  ~LuaSoundManagerTest() override { SoundManager::PurgeInstance(); }

  size_t PlaysOn(const std::string& source) {
    return gh::AudioSystem::Of(world).silent()->PlaysOn(source).size();
  }

  gh::World world;
};

TEST_F(LuaSoundManagerTest, ScriptsReachTheOneManagerAndEveryForm) {
  // SetSoundVolume(0.5) sets the common scale, while the form with a channel changes channel 3
  // alone, so the scale is still 0.5 afterwards. Music asked for while it is off starts once it is
  // enabled.
  Run(R"(
    sound = Game.SoundManager.GetInstance()
    sound:PlaySound("sounds/billiards/pot.wav")  -- effects are off
    sound:SetSoundEnable(true)
    sound:SetSoundVolume(0.5)
    sound:SetSoundVolume(3, 0.8)
    sound:PlaySound("sounds/billiards/pot.wav")
    sound:PlaySound("sounds/billiards/pot.wav", 3, 0.5)
    sound:PlaySoundMutex("sounds/billiards/hit_rail.wav", 3)
    sound:RandomPlaySound({"sounds/billiards/hit_ball_1.wav", "sounds/billiards/hit_ball_2.wav"}, 0.5, 4)
    sound:RandomPlaySoundMutex({"sounds/billiards/hit_ball_1.wav"}, {x = 1, y = 2, z = 3}, 1, 5)
    sound:PlayMusic("sounds/billiards/pot.wav")
    sound:SetMusicEnable(true)
    sound:SetMusicVolume(0.25)
    sound:PauseMusic()
    sound:ResumeMusic()
    sound:PrepareANASounds({"/x.ogg"})
    sound:PlaySoundANA("/x.ogg")
  )");
  SoundManager* m = SoundManager::Instance();
  ASSERT_TRUE(m);
  EXPECT_TRUE(Eval<bool>("sound == Game.SoundManager.GetInstance()"));
  EXPECT_FLOAT_EQ(m->soundScale(), 0.5f);
  EXPECT_EQ(PlaysOn("Sound_0"), 1u);
  EXPECT_EQ(PlaysOn("Sound_3"), 1u);  // the mutex play found the channel busy
  EXPECT_EQ(PlaysOn("Sound_4"), 1u);
  EXPECT_EQ(PlaysOn("Sound_5"), 1u);
  EXPECT_EQ(m->GetAudioSource(5).transform().position(), gh::Vec3(1, 2, 3));
  EXPECT_FLOAT_EQ(m->GetAudioSource(3).volume(), 0.8f);
  EXPECT_TRUE(m->musicSource()->isPlaying());
  EXPECT_FLOAT_EQ(m->musicSource()->volume(), 0.25f);
  EXPECT_EQ(PlaysOn("Music"), 2u);  // played, then resumed from the start

  // A string fails when the arguments are matched; NaN is a number, gets through that and is
  // refused by the volume check. Neither may change the scale.
  EXPECT_THAT(
      ErrorOf("sound:SetSoundVolume(\"loud\")"),
      ::testing::HasSubstr("invalid arguments to method: Game.SoundManager.SetSoundVolume"));
  EXPECT_THAT(ErrorOf("sound:SetSoundVolume(0/0)"),
              ::testing::HasSubstr("SetSoundVolume: the volume must be a finite number"));
  EXPECT_FLOAT_EQ(m->soundScale(), 0.5f);
  Run("Game.SoundManager.PurgeInstance()");
  EXPECT_EQ(SoundManager::Instance(), nullptr);
}

}  // namespace
}  // namespace Game
