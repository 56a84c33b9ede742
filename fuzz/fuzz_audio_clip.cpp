// Sound files come with patches: whatever bytes a clip file holds must read
// as a clip with a sane length or as none, never crash or read past the end.
#include <cmath>
#include <cstdint>
#include <span>

#include "platform/audio/audio_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  for (auto info : {gh::ReadWavInfo(bytes), gh::ReadOggInfo(bytes), gh::ReadAudioInfo(bytes)}) {
    if (!info) continue;
    if (info->channels <= 0 || info->frequency <= 0 || info->samples < 0) __builtin_trap();
    if (!std::isfinite(info->length()) || info->length() < 0) __builtin_trap();
  }
  return 0;
}
