#pragma once
// Where sound goes. Sources tell their backend what to play; the backend
// only makes it heard. The silent backend (tests, headless runs) hears
// nothing and keeps a record of the plays: which clip on which source, from
// when, at what volume, and when it was stopped.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/math/math.h"

namespace gh {

class AudioSource;

struct AudioPlay {
  const AudioSource* source;  // valid while the source lives
  std::string sourceName;     // name of the source's object
  AudioClipPtr clip;
  double start;   // real (unscaled) time of the world, seconds
  float length;   // the clip's length
  float volume;   // source volume times the play's scale
  Vec3 position;  // where the source was
  bool loop;
  bool oneShot;
  double stoppedAt = -1;  // when it was cut short, -1 if not

  // Heard at `now`: started, not stopped, and (unless looping) not run out.
  bool PlayingAt(double now) const {
    if (now < start || (stoppedAt >= 0 && now >= stoppedAt)) return false;
    return loop || now < start + length;
  }
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // A play begins.
  virtual void Play(const AudioPlay& play) = 0;
  // Every play of `source` still heard at `now` ends.
  virtual void Stop(const AudioSource& source, double now) = 0;
  // The source's volume changed (plays under way follow it).
  virtual void SetVolume(const AudioSource& source, float volume) = 0;
  // The source is gone.
  virtual void Forget(const AudioSource& source) = 0;
};

class SilentAudioBackend : public AudioBackend {
 public:
  // The record holds every play still heard and the newest ones that ended:
  // once it reaches this size the older half of the ended plays goes, so a
  // long headless run neither grows it nor slows Stop and Forget down.
  static constexpr std::size_t kRecordLimit = 4096;

  void Play(const AudioPlay& play) override;
  void Stop(const AudioSource& source, double now) override;
  void SetVolume(const AudioSource&, float) override {}
  void Forget(const AudioSource& source) override;

  const std::vector<AudioPlay>& plays() const { return plays_; }
  // Plays whose source's object has that name.
  std::vector<AudioPlay> PlaysOn(const std::string& sourceName) const;
  // Plays of the clip with that name.
  std::vector<AudioPlay> PlaysOf(const std::string& clipName) const;
  void Clear() { plays_.clear(); }

 private:
  void Trim(double now);

  std::vector<AudioPlay> plays_;
};

}  // namespace gh
