/*
 * Plays music on one source and effects on a source per tag, made when the tag is first used. The
 * play forms taking a path resolve it with LoadClip, and all effect forms end in the one PlaySound
 * that applies the switches, the volume checks and the mutex rule. Preloaded native sounds take a
 * separate way through the helper. CreateInstance runs OnInit, which makes the music source and
 * the helper that later calls use without a null check.
 */
#include "audio/sound_manager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/ui/package_registry.h"
#include "platform/ui/toolkit.h"

namespace Game {

SoundManager* SoundManager::_instance = nullptr;

// A manager that belongs to another world is not reused: a new one is made in the given world and
// becomes the current instance.
SoundManager& SoundManager::GetInstance(gh::World& world) {
  if (_instance && &_instance->world() == &world) return *_instance;
  return CreateInstance(world);
}

SoundManager& SoundManager::CreateInstance(gh::World& world) {
  gh::GameObject& object = world.CreateGameObject("SoundManager");
  object.AddComponent<gh::AudioListener>();
  SoundManager& manager = object.AddComponent<SoundManager>();
  _instance = &manager;
  // OnInit must run before the manager is handed out, since the music source and the helper are
  // null until then.
  manager.OnInit();
  return manager;
}

// Leaves _instance set; OnDestroy clears it when the object really goes.
void SoundManager::DestroyInstance() {
  if (_instance) _instance->world().Destroy(_instance->gameObject());
}

void SoundManager::PurgeInstance() {
  DestroyInstance();
  // Forgets the manager at once, so a GetInstance before the old object is gone makes a new one
  // instead of returning the dying one.
  _instance = nullptr;
}

void SoundManager::OnDestroy() {
  // A purged manager may be destroyed after its successor was made; the test keeps it from
  // clearing the successor's pointer.
  if (_instance == this) _instance = nullptr;
}

void SoundManager::OnInit() {
  m_audioMusic = GetAudioSource("Music");
  _soundAudios.clear();
  std::string version = world().application().version;
  // Version "1.2.3" gives the prefix "patches/1_2_3". It has no slash at the end, so the file
  // names bring their own: "/coin.ogg" becomes "patches/1_2_3/coin.ogg".
  std::replace(version.begin(), version.end(), '.', '_');
  std::string prefix = (std::filesystem::path("patches") / version).generic_string();
  gh::World& w = world();
  // The folders are read when a pool is made, not here, so a clip root set after OnInit still
  // counts. The world is held by reference and must outlive the factory.
  poolFactory_ = [&w](int maxStreams) -> std::unique_ptr<NativeSoundPool> {
    return std::make_unique<DesktopSoundPool>(maxStreams, w.application().persistentDataPath,
                                              gh::AudioSystem::Of(w).clipRoot());
  };
  _helper = std::make_unique<ANASoundPlayHelper>(prefix, true, poolFactory_);
}

void SoundManager::SetNativeSoundPoolFactory(NativeSoundPoolFactory factory) {
  poolFactory_ = std::move(factory);
  // Before OnInit there is no helper yet. A pool that already exists is kept until the next
  // preparation.
  if (_helper) _helper->SetFactory(poolFactory_);
}

// Makes a new child object on every call, even for a name used before; the caller has to keep the
// pointer.
gh::AudioSource* SoundManager::GetAudioSource(const std::string& objName) {
  gh::GameObject& child = world().CreateGameObject(objName, &transform());
  auto& source = child.AddComponent<gh::AudioSource>();
  source.playOnAwake = false;
  return &source;
}

gh::AudioSource& SoundManager::GetAudioSource(int soundTag) {
  if (auto it = _soundAudios.find(soundTag); it != _soundAudios.end()) return *it->second;
  gh::AudioSource* source = GetAudioSource("Sound_" + std::to_string(soundTag));
  // A new channel starts at the current global scale, as SetSoundVolume(float) reached only the
  // channels that existed then.
  source->SetVolume(m_soundScale);
  _soundAudios.emplace(soundTag, source);
  return *source;
}

// An unknown tag is ignored. Using the tag again later makes a fresh channel at the global scale,
// without the volume set for the old one.
void SoundManager::ReleaseAudioSource(int soundTag) {
  auto it = _soundAudios.find(soundTag);
  if (it == _soundAudios.end()) return;
  world().Destroy(it->second->gameObject());
  _soundAudios.erase(it);
}

void SoundManager::CheckVolume(float volume, const char* operation) {
  // Range tests alone would let NaN through, because every comparison such as volume <= 0 is false
  // for it.
  if (!std::isfinite(volume))
    throw std::invalid_argument(std::string(operation) + ": the volume must be a finite number");
}

gh::AudioClipPtr SoundManager::LoadClip(const std::string& path) {
  // rfind with start 0 can match only at the beginning, so this tests for the prefix.
  if (path.rfind("ui://", 0) == 0) {
    if (uiClipResolver_) return uiClipResolver_(path);
    // A sound item of a loaded UI package names its clip file in the patch.
    gh::ui::Toolkit* toolkit = gh::ui::Toolkit::Instance();
    const gh::ui::PackageItem* item = toolkit ? toolkit->packages().GetItemByURL(path) : nullptr;
    // No toolkit, an unknown URL and an item that is not a sound all give null, which the play
    // methods take as nothing to play.
    if (!item || item->type != gh::ui::PackageItemType::Sound) return nullptr;
    return gh::AudioSystem::Of(world()).LoadClip(item->file);
  }
  return gh::AudioSystem::Of(world()).LoadClip(path);
}

void SoundManager::SetMusicEnable(bool enable) {
  if (m_bMusicEnable == enable) return;
  m_bMusicEnable = enable;
  if (enable) {
    // PlayMusic stores its clip even while music is off; this is where such a clip starts.
    if (m_audioMusic->clip()) m_audioMusic->Play();
  } else if (m_audioMusic->isPlaying()) {
    m_audioMusic->Stop();
  }
}

void SoundManager::SetSoundEnable(bool enable) {
  if (m_bSoundEnable == enable) return;
  m_bSoundEnable = enable;
  // Only switching off touches the channels. Switching on brings back no effect that was cut
  // short.
  if (!enable)
    for (auto& [tag, source] : _soundAudios)
      if (source->isPlaying()) source->Stop();
}

void SoundManager::SetMusicVolume(float scale) {
  CheckVolume(scale, "SetMusicVolume");
  m_audioMusic->SetVolume(scale);
}

void SoundManager::SetSoundVolume(int soundTag, float scale) {
  CheckVolume(scale, "SetSoundVolume");
  // Makes the channel if the tag has none, so a volume can be set before the tag's first sound. It
  // lasts until the global scale next changes.
  GetAudioSource(soundTag).SetVolume(scale);
}

void SoundManager::SetSoundVolume(float scale) {
  CheckVolume(scale, "SetSoundVolume");
  // Changes below 0.01 are ignored: from 0.5, a call with 0.505 does nothing, and volumes set for
  // single tags stay. A larger change overwrites those too.
  if (std::abs(scale - m_soundScale) < 0.01f) return;
  m_soundScale = scale;
  for (auto& [tag, source] : _soundAudios) source->SetVolume(scale);
}

void SoundManager::PauseMusic() {
  // The source is stopped but keeps its clip, which is what ResumeMusic looks for.
  if (m_bMusicEnable && m_audioMusic->clip() && m_audioMusic->isPlaying()) m_audioMusic->Stop();
}

void SoundManager::ResumeMusic() {
  if (m_bMusicEnable && m_audioMusic->clip() && !m_audioMusic->isPlaying()) m_audioMusic->Play();
}

void SoundManager::PlayMusic(const gh::AudioClipPtr& clip, bool replay) {
  // A request for the current clip leaves the music as it is, even if it is paused. A null clip
  // while another is set goes on below, stopping the music and clearing the clip.
  if (!replay && clip == m_audioMusic->clip()) return;
  m_audioMusic->Stop();
  m_audioMusic->SetClip(nullptr);
  m_audioMusic->SetClip(clip);
  m_audioMusic->SetLoop(true);
  if (m_bMusicEnable && clip) m_audioMusic->Play();
}

void SoundManager::PlayMusic(const std::string& path, bool replay) {
  PlayMusic(LoadClip(path), replay);
}

// Bad volumes throw, while a null clip, a scale of zero or less and switched-off sound end the
// call quietly, before a channel is made for the tag.
void SoundManager::PlaySound(const gh::AudioClipPtr& clip, const gh::Vec3& pos, bool mutex,
                             bool stopOld, int soundTag, float volumeScale) {
  CheckVolume(volumeScale, mutex ? "PlaySoundMutex" : "PlaySound");
  if (!clip || volumeScale <= 0 || !m_bSoundEnable) return;
  gh::AudioSource& channel = GetAudioSource(soundTag);
  if (channel.volume() <= 0) return;
  // Comes before the stopOld test, so with both flags set a busy channel keeps its sound and the
  // new one is dropped.
  if (mutex && channel.isPlaying()) return;
  if (stopOld && channel.isPlaying()) channel.Stop();
  // The position belongs to the channel, so overlapping sounds of one tag share it. Sounds that
  // must stay in different places need different tags.
  if (channel.transform().position() != pos) channel.transform().SetPosition(pos);
  channel.PlayOneShot(clip, volumeScale);
}

void SoundManager::PlaySound(const gh::AudioClipPtr& clip, int soundTag, float volumeScale) {
  // Forms without a position play at the origin, which also moves back a channel that an earlier
  // call had placed elsewhere.
  PlaySound(clip, gh::Vec3(0), false, false, soundTag, volumeScale);
}

void SoundManager::PlaySoundMutex(const gh::AudioClipPtr& clip, int soundTag, float volumeScale) {
  PlaySound(clip, gh::Vec3(0), true, false, soundTag, volumeScale);
}

void SoundManager::PlaySound(const gh::AudioClipPtr& clip, const gh::Vec3& pos, int soundTag,
                             float volumeScale) {
  PlaySound(clip, pos, false, false, soundTag, volumeScale);
}

void SoundManager::PlaySoundMutex(const gh::AudioClipPtr& clip, const gh::Vec3& pos, int soundTag,
                                  float volumeScale) {
  PlaySound(clip, pos, true, false, soundTag, volumeScale);
}

void SoundManager::PlaySound(const std::string& path, int soundTag, float volumeScale) {
  PlaySound(LoadClip(path), soundTag, volumeScale);
}

void SoundManager::PlaySoundMutex(const std::string& path, int soundTag, float volumeScale) {
  PlaySoundMutex(LoadClip(path), soundTag, volumeScale);
}

// The result points into the caller's vector and is good only as long as that vector lives
// unchanged.
const gh::AudioClipPtr* SoundManager::Pick(const std::vector<gh::AudioClipPtr>& clips) {
  if (clips.empty()) return nullptr;
  // Both bounds are included, so three clips give 0 to 2. The empty case has to leave first, as
  // size() - 1 would wrap around.
  std::uniform_int_distribution<size_t> pick(0, clips.size() - 1);
  return &clips[pick(random_)];
}

void SoundManager::RandomPlaySound(const std::vector<gh::AudioClipPtr>& clips, float volumeScale,
                                   int soundTag) {
  // Checked here as well so that a bad volume throws even for an empty list, and the error names
  // the function that was called.
  CheckVolume(volumeScale, "RandomPlaySound");
  if (const auto* clip = Pick(clips)) PlaySound(*clip, soundTag, volumeScale);
}

void SoundManager::RandomPlaySoundMutex(const std::vector<gh::AudioClipPtr>& clips,
                                        float volumeScale, int soundTag) {
  CheckVolume(volumeScale, "RandomPlaySoundMutex");
  if (const auto* clip = Pick(clips)) PlaySoundMutex(*clip, soundTag, volumeScale);
}

void SoundManager::RandomPlaySound(const std::vector<gh::AudioClipPtr>& clips, const gh::Vec3& pos,
                                   float volumeScale, int soundTag) {
  CheckVolume(volumeScale, "RandomPlaySound");
  if (const auto* clip = Pick(clips)) PlaySound(*clip, pos, soundTag, volumeScale);
}

void SoundManager::RandomPlaySoundMutex(const std::vector<gh::AudioClipPtr>& clips,
                                        const gh::Vec3& pos, float volumeScale, int soundTag) {
  CheckVolume(volumeScale, "RandomPlaySoundMutex");
  if (const auto* clip = Pick(clips)) PlaySoundMutex(*clip, pos, soundTag, volumeScale);
}

void SoundManager::PrepareANASounds(const std::vector<std::string>& allFiles) {
  // Ten streams per file: three files ask for a pool of 30.
  _helper->PrepareAllSounds(allFiles, 10);
}

// A file that has not finished loading, or was not prepared, is skipped silently; a volume that is
// not finite still throws.
void SoundManager::PlaySoundANA(const std::string& path, int /*soundTag*/, float volumeScale) {
  CheckVolume(volumeScale, "PlaySoundANA");
  _helper->PlaySound(path, volumeScale);
}

}  // namespace Game
