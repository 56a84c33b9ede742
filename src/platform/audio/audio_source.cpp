/*
 * Tracks what a source is playing by start times and clip lengths alone, and tells the audio
 * system's backend about it. Nothing reports the end of a sound: a voice is over once the unscaled
 * clock passes its length, and isPlaying and time work that out when asked. Only Prune, Play and
 * Stop clear voices away.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace gh {

AudioSource::~AudioSource() {
  // The backend keeps raw pointers to sources, so it must drop this one before the memory goes.
  if (AudioSystem* system = world().Service<AudioSystem>()) system->backend().Forget(*this);
}

double AudioSource::Now() const {
  return world().time().unscaledTime;
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (AudioSystem* system = world().Service<AudioSystem>())
    system->backend().SetVolume(*this, volume_);
}

void AudioSource::Prune(double now) {
  // Without this, expired one-shots would pile up on a source that only ever plays those.
  std::erase_if(oneShots_, [&](const Voice& v) { return !Heard(v, now); });
  if (hasMain_ && !Heard(main_, now)) hasMain_ = false;
}

void AudioSource::Play() {
  double now = Now();
  AudioBackend& backend = AudioSystem::Of(world()).backend();
  if (hasMain_) backend.Stop(*this, now);  // a restart cuts every voice, as Stop does
  oneShots_.clear();
  hasMain_ = false;
  if (!clip_) return;
  // Length and loop are copied at the start, so a later SetClip or SetLoop takes effect here with
  // the next Play.
  main_ = {now, clip_->length(), loop_};
  hasMain_ = true;
  backend.Play({this, gameObject().name(), clip_, now, clip_->length(), mute_ ? 0 : volume_,
                transform().position(), loop_, false});
}

void AudioSource::Stop() {
  double now = Now();
  // No audio system to tell (a scene being torn down): nothing is heard anyway.
  AudioSystem* system = world().Service<AudioSystem>();
  if (system && (hasMain_ || !oneShots_.empty())) system->backend().Stop(*this, now);
  hasMain_ = false;
  oneShots_.clear();
}

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volumeScale) {
  if (!clip) return;
  double now = Now();
  Prune(now);
  oneShots_.push_back({now, clip->length(), false});
  AudioSystem::Of(world()).backend().Play({this, gameObject().name(), clip, now, clip->length(),
                                           mute_ ? 0 : volume_ * volumeScale,
                                           transform().position(), false, true});
}

bool AudioSource::isPlaying() const {
  if (!isActiveAndEnabled()) return false;
  double now = Now();
  if (hasMain_ && Heard(main_, now)) return true;
  return std::any_of(oneShots_.begin(), oneShots_.end(),
                     [&](const Voice& v) { return Heard(v, now); });
}

float AudioSource::time() const {
  if (!hasMain_) return 0;
  double now = Now();
  if (!Heard(main_, now)) return 0;
  double t = now - main_.start;
  // Six seconds into a looping clip of 2.5 seconds this gives 1.0. A zero length is kept out
  // because fmod by zero is not a number.
  if (main_.loop && main_.length > 0) t = std::fmod(t, static_cast<double>(main_.length));
  return static_cast<float>(t);
}

void AudioSource::OnEnable() {
  // OnDisable has ended everything, so enabling again starts the clip from its beginning.
  if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

}  // namespace gh
