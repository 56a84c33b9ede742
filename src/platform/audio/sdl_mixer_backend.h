#pragma once
// Sound for real, through SDL2_mixer: every play of a source becomes a
// mixer channel playing the clip's file (WAV or Ogg, decoded once and kept
// per file), looped when the play loops, at the play's volume; a source's
// volume change reaches its plays under way (one-shots keep their own
// scale); Stop halts the source's channels. Positions are not used (the
// games' sound is not spatial). Build with the presentation layer.
//
// Open() fails (and the host keeps the recording back end) when no audio
// device opens; SDL's "dummy" driver opens without a device.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"

struct Mix_Chunk;

namespace gh {

class SdlMixerAudioBackend : public AudioBackend {
 public:
  // Null (with `error`) when no device opens.
  static std::unique_ptr<SdlMixerAudioBackend> Open(std::string* error = nullptr);
  ~SdlMixerAudioBackend() override;

  void Play(const AudioPlay& play) override;
  void Stop(const AudioSource& source, double now) override;
  void SetVolume(const AudioSource& source, float volume) override;
  void Forget(const AudioSource& source) override;

  // Pauses or resumes everything (the developer's pause key).
  void SetPaused(bool paused);
  // Channels of the source still playing.
  int PlayingOn(const AudioSource& source) const;
  // The mixer volume (0..128) of the source's newest play, -1 when none plays.
  int VolumeOf(const AudioSource& source) const;
  const char* driver() const;

 private:
  SdlMixerAudioBackend() = default;
  Mix_Chunk* ChunkFor(const AudioClip& clip);
  struct Voice {
    int channel;
    float scale;  // of the source's volume (one-shots)
  };
  void Prune(const AudioSource& source);

  std::map<std::string, Mix_Chunk*> chunks_;  // by file; null: unreadable
  std::map<const AudioSource*, std::vector<Voice>> voices_;
  std::vector<const AudioSource*> channelOwner_;  // channel -> source
};

}  // namespace gh
