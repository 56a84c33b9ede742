#include "platform/audio/audio_backend.h"

namespace gh {

void SilentAudioBackend::Stop(const AudioSource& source, double now) {
  for (auto& p : plays_)
    if (p.source == &source && p.PlayingAt(now)) p.stoppedAt = now;
}

void SilentAudioBackend::Forget(const AudioSource& source) {
  for (auto& p : plays_)
    if (p.source == &source) p.source = nullptr;
}

std::vector<AudioPlay> SilentAudioBackend::PlaysOn(const std::string& sourceName) const {
  std::vector<AudioPlay> out;
  for (const auto& p : plays_)
    if (p.sourceName == sourceName) out.push_back(p);
  return out;
}

std::vector<AudioPlay> SilentAudioBackend::PlaysOf(const std::string& clipName) const {
  std::vector<AudioPlay> out;
  for (const auto& p : plays_)
    if (p.clip && p.clip->name == clipName) out.push_back(p);
  return out;
}

}  // namespace gh
