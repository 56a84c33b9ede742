/*
 * Keeps the silent backend's record of plays in the order they began. Stopping or forgetting a
 * source edits its entries in place, and only reaching the size limit removes old ones.
 */
#include "platform/audio/audio_backend.h"

#include <utility>

namespace gh {

void SilentAudioBackend::Play(const AudioPlay& play) {
  if (plays_.size() >= kRecordLimit) Trim(play.start);
  plays_.push_back(play);
}

void SilentAudioBackend::Trim(double now) {
  // Oldest first: ended plays until half the limit is left, then, should
  // more than that still be heard, the oldest of those.
  const std::size_t keep = kRecordLimit / 2;
  // Cannot wrap below zero, since Play trims only at the limit. With 4096 plays of which 3000
  // ended, the 2048 oldest ended ones go; with 1000 ended, 3096 remain and the final erase drops
  // the oldest 1048.
  std::size_t excess = plays_.size() - keep;
  std::size_t out = 0;
  for (std::size_t in = 0; in < plays_.size(); ++in) {
    if (excess > 0 && !plays_[in].PlayingAt(now)) {
      --excess;
      continue;
    }
    if (out != in) plays_[out] = std::move(plays_[in]);
    ++out;
  }
  plays_.resize(out);
  if (plays_.size() > keep)
    plays_.erase(plays_.begin(), plays_.end() - static_cast<std::ptrdiff_t>(keep));
}

void SilentAudioBackend::Stop(const AudioSource& source, double now) {
  for (auto& p : plays_)
    if (p.source == &source && p.PlayingAt(now)) p.stoppedAt = now;
}

void SilentAudioBackend::Forget(const AudioSource& source) {
  // The address may be reused by a later source, which must not match these plays; sourceName
  // still finds them.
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
