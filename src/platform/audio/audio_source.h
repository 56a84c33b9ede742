#pragma once
// A sound source on an object: one clip played with Play (optionally
// looping) and any number of overlapping one-shots (PlayOneShot). It plays
// while its clip or any one-shot still runs, by the world's real (unscaled)
// clock and the clips' lengths. What is heard is the backend's business
// (AudioSystem).
//
// AudioListener marks the object that hears (the engine has one per scene).
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"

namespace gh {

class AudioSource : public Component {
 public:
  ~AudioSource() override;

  const AudioClipPtr& clip() const { return clip_; }
  void SetClip(AudioClipPtr clip) { clip_ = std::move(clip); }
  float volume() const { return volume_; }
  void SetVolume(float volume);  // clamped to 0..1
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  bool mute() const { return mute_; }
  void SetMute(bool mute) { mute_ = mute; }
  bool playOnAwake = true;

  // Starts the clip from its beginning (restarting it when it plays).
  void Play();
  // Ends the clip and every one-shot.
  void Stop();
  // Plays `clip` once at volume × volumeScale, over whatever plays already.
  void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);

  bool isPlaying() const;
  // Seconds into the clip started by Play (0 when it does not play).
  float time() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  double Now() const;
  struct Voice {
    double start;
    float length;
    bool loop;
  };
  bool Heard(const Voice& v, double now) const {
    return now >= v.start && (v.loop || now < v.start + v.length);
  }
  void Prune(double now);

  AudioClipPtr clip_;
  float volume_ = 1;
  bool loop_ = false;
  bool mute_ = false;
  bool hasMain_ = false;
  Voice main_{};
  std::vector<Voice> oneShots_;
};

class AudioListener : public Component {};

}  // namespace gh
