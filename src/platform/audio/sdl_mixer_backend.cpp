/*
 * Plays sounds on SDL_mixer channels and remembers which source owns each one. Play starts a
 * channel and records it twice: in channelOwner_ by channel and in voices_ by source. SDL_mixer
 * reuses finished channels, so a voice counts only while its channel is playing and still owned by
 * its source. Stop, Prune and the queries test that ownership before they touch or count a
 * channel.
 */
#include "platform/audio/sdl_mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/log/logger.h"

namespace gh {
namespace {

// Volumes outside 0..1 are clamped first, then scaled to SDL_mixer's 0..128 and rounded: 0.5 gives
// 64, 1.7 gives 128.
int MixerVolume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

std::unique_ptr<SdlMixerAudioBackend> SdlMixerAudioBackend::Open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = std::string("no audio: ") + SDL_GetError();
    return nullptr;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    if (error) *error = std::string("no audio device: ") + Mix_GetError();
    // Undoes the earlier steps, so a failed Open leaves no audio subsystem reference behind.
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // The constructor is private, which rules out std::make_unique.
  std::unique_ptr<SdlMixerAudioBackend> self(new SdlMixerAudioBackend());
  self->channelOwner_.assign(static_cast<size_t>(Mix_AllocateChannels(32)), nullptr);
  return self;
}

SdlMixerAudioBackend::~SdlMixerAudioBackend() {
  // Order matters: channels stop before their chunks are freed, and chunks are freed while the
  // mixer is still open.
  Mix_HaltChannel(-1);
  for (auto& [file, chunk] : chunks_)
    if (chunk) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const char* SdlMixerAudioBackend::driver() const {
  const char* name = SDL_GetCurrentAudioDriver();
  return name ? name : "?";
}

Mix_Chunk* SdlMixerAudioBackend::ChunkFor(const AudioClip& clip) {
  const std::string file = clip.path.string();
  auto it = chunks_.find(file);
  if (it == chunks_.end()) {
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) Logger("Audio").Warning("cannot play '{0}': {1}", file, Mix_GetError());
    // A failed load is stored as null too, so an unreadable file is tried and warned about once.
    it = chunks_.emplace(file, chunk).first;
  }
  return it->second;
}

void SdlMixerAudioBackend::Prune(const AudioSource& source) {
  auto it = voices_.find(&source);
  if (it == voices_.end()) return;
  std::erase_if(it->second, [&](const Voice& v) {
    // A paused channel still counts as playing, so pausing does not make voices look finished.
    const bool over = !Mix_Playing(v.channel) || channelOwner_[v.channel] != &source;
    if (over && channelOwner_[v.channel] == &source) channelOwner_[v.channel] = nullptr;
    return over;
  });
  if (it->second.empty()) voices_.erase(it);
}

void SdlMixerAudioBackend::Play(const AudioPlay& play) {
  if (!play.clip || !play.source) return;
  Mix_Chunk* chunk = ChunkFor(*play.clip);
  if (!chunk) return;
  int channel = Mix_PlayChannel(-1, chunk, play.loop ? -1 : 0);
  if (channel < 0) {  // every channel busy: make room
    // An argument of -1 only reads the channel count. Doubling it, say 32 to 64, leaves running
    // sounds alone, and the owner table grows with it.
    const int count = Mix_AllocateChannels(-1);
    Mix_AllocateChannels(count * 2);
    channelOwner_.resize(static_cast<size_t>(count * 2), nullptr);
    channel = Mix_PlayChannel(-1, chunk, play.loop ? -1 : 0);
    if (channel < 0) return;
  }
  if (static_cast<size_t>(channel) >= channelOwner_.size())
    channelOwner_.resize(channel + 1, nullptr);
  // A channel that ended and was reused belongs to the new play only.
  const AudioSource* old = channelOwner_[channel];
  channelOwner_[channel] = play.source;
  // The channel already has its new owner here, so Prune sees the old source's voice on it as over
  // and drops it.
  if (old && old != play.source) Prune(*old);
  // A channel keeps the volume of its previous play, so it is set for every play.
  Mix_Volume(channel, MixerVolume(play.volume));
  const float sourceVolume = play.source->mute() ? 0 : play.source->volume();
  // Recovers a one-shot's own factor: play volume 0.4 at source volume 0.8 gives 0.5, so a later
  // SetVolume(0.6) plays it at 0.3. A muted or zero source volume would divide by zero, so the
  // scale is then 1.
  const float scale = play.oneShot && sourceVolume > 0 ? play.volume / sourceVolume : 1;
  voices_[play.source].push_back({channel, scale});
}

void SdlMixerAudioBackend::Stop(const AudioSource& source, double) {
  auto it = voices_.find(&source);
  if (it == voices_.end()) return;
  for (const Voice& v : it->second)
    if (channelOwner_[v.channel] == &source) {
      Mix_HaltChannel(v.channel);
      channelOwner_[v.channel] = nullptr;
    }
  voices_.erase(it);
}

void SdlMixerAudioBackend::SetVolume(const AudioSource& source, float volume) {
  Prune(source);
  auto it = voices_.find(&source);
  if (it == voices_.end()) return;
  for (const Voice& v : it->second) Mix_Volume(v.channel, MixerVolume(volume * v.scale));
}

// Sources are keyed by address, so entries must go before a source dies, or a new one at that
// address would inherit them.
void SdlMixerAudioBackend::Forget(const AudioSource& source) {
  Stop(source, 0);
}

void SdlMixerAudioBackend::SetPaused(bool paused) {
  if (paused)
    Mix_Pause(-1);
  else
    Mix_Resume(-1);
}

int SdlMixerAudioBackend::PlayingOn(const AudioSource& source) const {
  auto it = voices_.find(&source);
  if (it == voices_.end()) return 0;
  return static_cast<int>(std::count_if(it->second.begin(), it->second.end(), [&](const Voice& v) {
    return Mix_Playing(v.channel) && channelOwner_[v.channel] == &source;
  }));
}

int SdlMixerAudioBackend::VolumeOf(const AudioSource& source) const {
  auto it = voices_.find(&source);
  if (it == voices_.end()) return -1;
  // Voices are appended as they start, so walking backwards meets the newest first.
  for (auto v = it->second.rbegin(); v != it->second.rend(); ++v)
    if (Mix_Playing(v->channel) && channelOwner_[v->channel] == &source)
      return Mix_Volume(v->channel, -1);
  return -1;
}

}  // namespace gh
