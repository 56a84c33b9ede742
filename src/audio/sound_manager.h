#pragma once
// The host's single sound service: one looping music channel and effect
// channels by integer sound tag, each a child object with an audio source.
// Effects are one-shots on their tag's channel (they may overlap); the mutex
// forms play only while that channel is silent. Music and effects start
// switched off and nothing of this is kept between runs.
//
// Beside the engine's audio it drives the device's native sound pool
// (ANASoundPlayHelper) for short sounds preloaded from the version's patch
// folder.
//
// One manager exists at a time (Instance); GetInstance makes it on first use
// in the given scene, on an object of its own named "SoundManager".
//
// Volumes must be finite: a NaN or infinite volume throws
// std::invalid_argument instead of reaching every channel.
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "audio/ana_sound_play_helper.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"
#include "platform/math/math.h"

namespace gh {
class AudioSource;
class World;
}  // namespace gh

namespace Game {

class SoundManager : public gh::Behaviour {
 public:
  // The running manager, or null.
  static SoundManager* Instance() { return _instance; }
  // The running manager of `world`, made when there is none.
  static SoundManager& GetInstance(gh::World& world);
  static SoundManager& CreateInstance(gh::World& world);
  // Destroys the manager's object and forgets it.
  static void PurgeInstance();
  static void DestroyInstance();

  // How the native pool is made (a DesktopSoundPool over the persistent data
  // folder and the audio clip root unless set); used from the next PrepareANASounds.
  void SetNativeSoundPoolFactory(NativeSoundPoolFactory factory);
  // Resolves "ui://" clip paths (by default: the sound items of the running
  // UI toolkit's packages, loaded from the patch).
  void SetUIClipResolver(std::function<gh::AudioClipPtr(std::string_view)> resolver) {
    uiClipResolver_ = std::move(resolver);
  }

  void OnInit();

  gh::AudioSource* GetAudioSource(const std::string& objName);
  gh::AudioSource& GetAudioSource(int soundTag);
  // Drops the tag's channel (its object goes at the end of the frame): for
  // tags that die with their owner, such as a ball's own rail channel.
  void ReleaseAudioSource(int soundTag);
  virtual gh::AudioClipPtr LoadClip(const std::string& path);

  void SetMusicEnable(bool enable);
  void SetSoundEnable(bool enable);
  void SetMusicVolume(float scale);
  void SetSoundVolume(int soundTag, float scale);
  void SetSoundVolume(float scale);
  void PauseMusic();
  void ResumeMusic();

  void PlayMusic(const gh::AudioClipPtr& clip, bool replay = false);
  void PlayMusic(const std::string& path, bool replay = false);

  // The core of every effect play.
  void PlaySound(const gh::AudioClipPtr& clip, const gh::Vec3& pos, bool mutex, bool stopOld,
                 int soundTag, float volumeScale);
  void PlaySound(const gh::AudioClipPtr& clip, int soundTag = 0, float volumeScale = 1.0f);
  void PlaySoundMutex(const gh::AudioClipPtr& clip, int soundTag = 0, float volumeScale = 1.0f);
  void PlaySound(const gh::AudioClipPtr& clip, const gh::Vec3& pos, int soundTag = 0,
                 float volumeScale = 1.0f);
  void PlaySoundMutex(const gh::AudioClipPtr& clip, const gh::Vec3& pos, int soundTag = 0,
                      float volumeScale = 1.0f);
  void PlaySound(const std::string& path, int soundTag = 0, float volumeScale = 1.0f);
  void PlaySoundMutex(const std::string& path, int soundTag = 0, float volumeScale = 1.0f);
  void RandomPlaySound(const std::vector<gh::AudioClipPtr>& clips, float volumeScale = 1.0f,
                       int soundTag = 0);
  void RandomPlaySoundMutex(const std::vector<gh::AudioClipPtr>& clips, float volumeScale = 1.0f,
                            int soundTag = 0);
  void RandomPlaySound(const std::vector<gh::AudioClipPtr>& clips, const gh::Vec3& pos,
                       float volumeScale = 1.0f, int soundTag = 0);
  void RandomPlaySoundMutex(const std::vector<gh::AudioClipPtr>& clips, const gh::Vec3& pos,
                            float volumeScale = 1.0f, int soundTag = 0);

  void PrepareANASounds(const std::vector<std::string>& allFiles);
  void PlaySoundANA(const std::string& path, int soundTag = 0, float volumeScale = 1.0f);

  bool musicEnable() const { return m_bMusicEnable; }
  bool soundEnable() const { return m_bSoundEnable; }
  float soundScale() const { return m_soundScale; }
  gh::AudioSource* musicSource() const { return m_audioMusic; }
  ANASoundPlayHelper* helper() const { return _helper.get(); }
  const std::map<int, gh::AudioSource*>& soundAudios() const { return _soundAudios; }

  void OnDestroy() override;

 private:
  const gh::AudioClipPtr* Pick(const std::vector<gh::AudioClipPtr>& clips);
  static void CheckVolume(float volume, const char* operation);

  static SoundManager* _instance;
  gh::AudioSource* m_audioMusic = nullptr;
  bool m_bMusicEnable = false;
  bool m_bSoundEnable = false;
  float m_soundScale = 1;
  std::unique_ptr<ANASoundPlayHelper> _helper;
  std::map<int, gh::AudioSource*> _soundAudios;
  std::mt19937 random_;  // picks clips of the random forms
  NativeSoundPoolFactory poolFactory_;
  std::function<gh::AudioClipPtr(std::string_view)> uiClipResolver_;
};

}  // namespace Game
