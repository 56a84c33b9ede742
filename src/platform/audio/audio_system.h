#pragma once
// The scene's audio: the backend every source plays through (silent unless
// the host installs another) and the clip library, which loads clips by path
// below its root folder (the running patch's folder) and keeps each loaded
// clip for the next request.
//
// Paths are relative, "/"-separated and may not leave the root: an absolute
// path or one with ".." answers null, as does a missing or unreadable file.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"

namespace gh {

class AudioSystem : public Component {
 public:
  AudioSystem();
  ~AudioSystem() override;
  static AudioSystem& Of(World& world);

  AudioBackend& backend() { return *backend_; }
  void SetBackend(std::unique_ptr<AudioBackend> backend);
  // The silent backend when it is the one in use, else null.
  SilentAudioBackend* silent() { return silent_; }

  const std::filesystem::path& clipRoot() const { return root_; }
  void SetClipRoot(std::filesystem::path root);
  AudioClipPtr LoadClip(std::string_view path);
  // Forgets the clips nothing else holds (they load again when asked for);
  // returns how many went.
  int UnloadUnusedClips();

  void Awake() override;
  void OnDestroy() override;

 private:
  std::unique_ptr<AudioBackend> backend_;
  SilentAudioBackend* silent_ = nullptr;
  std::filesystem::path root_;
  std::map<std::string, AudioClipPtr, std::less<>> clips_;  // also remembers misses (null)
};

}  // namespace gh
