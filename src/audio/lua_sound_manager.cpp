// Lua binding of the sound manager, module "Game".
//
//   local sound = Game.SoundManager.GetInstance()
//   sound:SetSoundEnable(true)
//   sound:PlaySound("sounds/billiards/pot.wav")          -- tag 0, volume 1
//   sound:PlaySoundMutex("sounds/ui/click.wav", 2, 0.5)  -- dropped while tag 2 still sounds
//   sound:RandomPlaySound({"sounds/a.wav", "sounds/b.wav"}, {x = 0, y = 0, z = 3}, 0.8)
//   sound:PlayMusic("sounds/music/lobby.ogg", true)
//   sound:PrepareANASounds({"/coin.ogg"}) ; sound:PlaySoundANA("/coin.ogg")
//
// Clips are named by their path in the patch; the clip arrays of the random
// forms are arrays of paths.
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/lua_sound_manager.h"

#include "audio/sound_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/world.h"
#include "platform/framework/plugin_framework.h"
#include "platform/lua/bind.h"

namespace Game {
namespace {

using gh::Vec3;

// Finds the world through the registry entry "gamehost.world". An entry that is absent or not a
// userdata reads as null and throws, so callers get a usable reference or no return at all.
gh::World& WorldOf(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, "gamehost.world");
  auto* world = static_cast<gh::World*>(lua_touserdata(L, -1));
  // Takes the value off again so that the Lua stack is as the caller left it, also when the next
  // line throws.
  lua_pop(L, 1);
  if (!world) throw std::runtime_error("this Lua state has no world");
  return *world;
}

// Resolves every path before a random form picks one. A path that gives a null clip keeps its
// place in the list, so the pick can land on it, and that call then plays nothing.
std::vector<gh::AudioClipPtr> Clips(SoundManager& m, const std::vector<std::string>& paths) {
  std::vector<gh::AudioClipPtr> clips;
  clips.reserve(paths.size());
  for (const auto& path : paths) clips.push_back(m.LoadClip(path));
  return clips;
}

// Clips load from the running patch unless the host said otherwise.
void UsePatchForClips(lua_State* L, gh::World& world) {
  gh::AudioSystem& audio = gh::AudioSystem::Of(world);
  // A root that is already set wins, which also makes repeated calls harmless: after the first
  // success they end here.
  if (!audio.clipRoot().empty()) return;
  lua_getfield(L, LUA_REGISTRYINDEX, "gamehost.framework");
  auto* framework = static_cast<gh::PluginFramework*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  // Without a framework or a patch directory the root stays empty, and a later call tries again.
  if (framework && !framework->settings().patchDirectory.empty())
    audio.SetClipRoot(framework->settings().patchDirectory);
}

using Opt = std::optional<int>;
using OptF = std::optional<float>;

}  // namespace

// Sets the clip root as early as it can, then binds the manager's methods. Most are wrapped in
// lambdas because C++ default arguments do not reach Lua: optional parameters stand in for them,
// and the overload to call is chosen explicitly.
void RegisterSoundManagerLua(gh::lua::Binder& b) {
  // Templates the scripts instantiate name their clips by patch path too.
  lua_getfield(b.L(), LUA_REGISTRYINDEX, "gamehost.world");
  auto* world = static_cast<gh::World*>(lua_touserdata(b.L(), -1));
  lua_pop(b.L(), 1);
  // A state without a world is accepted here, unlike in GetInstance: the bindings can be
  // registered first and the world is needed when a script asks for the manager.
  if (world) UsePatchForClips(b.L(), *world);

  b.Module("Game")
      .Class<SoundManager>("SoundManager")
      .Function("GetInstance",
                [](lua_State* L) -> SoundManager& {
                  gh::World& world = WorldOf(L);
                  // Repeated here for the case where the world, the framework or its patch
                  // directory was not yet known at registration.
                  UsePatchForClips(L, world);
                  return SoundManager::GetInstance(world);
                })
      .Function("PurgeInstance", [] { SoundManager::PurgeInstance(); })
      .Function("SetMusicEnable", &SoundManager::SetMusicEnable)
      .Function("SetSoundEnable", &SoundManager::SetSoundEnable)
      .Function("SetMusicVolume", &SoundManager::SetMusicVolume)
      .Function(
          "SetSoundVolume", [](SoundManager& m, float scale) { m.SetSoundVolume(scale); },
          [](SoundManager& m, int soundTag, float scale) { m.SetSoundVolume(soundTag, scale); })
      .Function("PauseMusic", &SoundManager::PauseMusic)
      .Function("ResumeMusic", &SoundManager::ResumeMusic)
      .Function("PlayMusic",
                [](SoundManager& m, const std::string& path, std::optional<bool> replay) {
                  // With replay left out, asking for the clip that is already set changes nothing;
                  // true starts it over.
                  m.PlayMusic(path, replay.value_or(false));
                })
      .Function("PlaySound",
                [](SoundManager& m, const std::string& path, Opt soundTag, OptF volumeScale) {
                  // Arguments left out mean tag 0 at full scale, so all untagged effects share one
                  // channel.
                  m.PlaySound(path, soundTag.value_or(0), volumeScale.value_or(1.0f));
                })
      .Function("PlaySoundMutex",
                [](SoundManager& m, const std::string& path, Opt soundTag, OptF volumeScale) {
                  // Untagged calls compete for tag 0: one is dropped while any other sound on that
                  // channel, mutex or not, is still playing.
                  m.PlaySoundMutex(path, soundTag.value_or(0), volumeScale.value_or(1.0f));
                })
      .Function(
          "RandomPlaySound",
          [](SoundManager& m, const std::vector<std::string>& paths, OptF volumeScale,
             Opt soundTag) {
            // The random forms take the volume before the tag, the reverse of PlaySound: (paths,
            // 0.5, 2) means half volume on tag 2, while PlaySound takes (path, 2, 0.5).
            m.RandomPlaySound(Clips(m, paths), volumeScale.value_or(1.0f), soundTag.value_or(0));
          },
          [](SoundManager& m, const std::vector<std::string>& paths, const Vec3& pos,
             OptF volumeScale, Opt soundTag) {
            // The form with a position has it right after the paths; volume and tag follow in the
            // same order as above.
            m.RandomPlaySound(Clips(m, paths), pos, volumeScale.value_or(1.0f),
                              soundTag.value_or(0));
          })
      .Function(
          "RandomPlaySoundMutex",
          [](SoundManager& m, const std::vector<std::string>& paths, OptF volumeScale,
             Opt soundTag) {
            // The clip is picked before the channel is checked, so a busy tag drops the call
            // whichever clip was chosen.
            m.RandomPlaySoundMutex(Clips(m, paths), volumeScale.value_or(1.0f),
                                   soundTag.value_or(0));
          },
          [](SoundManager& m, const std::vector<std::string>& paths, const Vec3& pos,
             OptF volumeScale, Opt soundTag) {
            m.RandomPlaySoundMutex(Clips(m, paths), pos, volumeScale.value_or(1.0f),
                                   soundTag.value_or(0));
          })
      .Function("PrepareANASounds", &SoundManager::PrepareANASounds)
      .Function("PlaySoundANA",
                [](SoundManager& m, const std::string& path, Opt soundTag, OptF volumeScale) {
                  // Goes to the native pool by file name, not through LoadClip: the name must
                  // match one given to PrepareANASounds, character for character.
                  m.PlaySoundANA(path, soundTag.value_or(0), volumeScale.value_or(1.0f));
                });
}

}  // namespace Game
