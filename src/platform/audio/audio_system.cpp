/*
 * Owns the scene's audio backend and a cache of clips keyed by the path text they were asked for.
 * Awake claims the scene's single instance and OnDestroy releases it.
 */
#include "platform/audio/audio_system.h"

#include "platform/render/scene_singleton.h"

namespace gh {

AudioSystem::AudioSystem() {
  SetBackend(nullptr);
}

AudioSystem::~AudioSystem() = default;

AudioSystem& AudioSystem::Of(World& world) {
  return SceneSingletonOf<AudioSystem>(world, "AudioSystem");
}

void AudioSystem::Awake() {
  ClaimSceneSingleton(*this);
}

void AudioSystem::OnDestroy() {
  ReleaseSceneSingleton(*this);
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
  // Null selects the silent backend, so backend_ is never empty after construction.
  if (!backend) {
    auto silent = std::make_unique<SilentAudioBackend>();
    silent_ = silent.get();
    backend_ = std::move(silent);
    return;
  }
  // Taken before the move empties the argument. silent_ does not own, and is null for other kinds
  // of backend.
  silent_ = dynamic_cast<SilentAudioBackend*>(backend.get());
  backend_ = std::move(backend);
}

void AudioSystem::SetClipRoot(std::filesystem::path root) {
  root_ = std::move(root);
  // The keys are relative to the old root; clips in use live on through their holders.
  clips_.clear();
}

AudioClipPtr AudioSystem::LoadClip(std::string_view path) {
  if (auto it = clips_.find(path); it != clips_.end()) return it->second;
  std::filesystem::path relative(path);
  bool inside = !path.empty() && relative.is_relative() && !relative.has_root_name();
  for (const auto& part : relative)
    if (part == "..") inside = false;
  AudioClipPtr clip = inside ? LoadAudioClip(root_ / relative) : nullptr;
  // Failures are cached too, so a missing file is not looked for again until the root is set.
  clips_.emplace(std::string(path), clip);
  return clip;
}

int AudioSystem::UnloadUnusedClips() {
  int count = 0;
  for (auto it = clips_.begin(); it != clips_.end();) {
    // A count of 1 means that only the cache holds the clip. Null entries stay.
    if (it->second && it->second.use_count() == 1) {
      it = clips_.erase(it);
      ++count;
    } else {
      ++it;
    }
  }
  return count;
}

}  // namespace gh
