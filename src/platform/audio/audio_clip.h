#pragma once
// Audio clips: a named sound with its real length, read from the header of a
// WAV (RIFF) or Ogg (Vorbis or Opus) file. The samples themselves are left
// to the backend that plays them; what the host needs to know about a clip is
// how long it plays.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace gh {

struct AudioClipInfo {
  int channels = 0;
  int frequency = 0;         // samples per second (per channel)
  std::int64_t samples = 0;  // per channel
  float length() const {
    return frequency > 0 ? static_cast<float>(static_cast<double>(samples) / frequency) : 0;
  }
};

struct AudioClip {
  std::string name;  // file name without folder and extension, as the engine names clips
  std::filesystem::path path;
  AudioClipInfo info;
  float length() const { return info.length(); }
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// The format of a file's bytes; none when it is neither a readable WAV nor Ogg.
std::optional<AudioClipInfo> ReadWavInfo(std::span<const std::uint8_t> bytes);
std::optional<AudioClipInfo> ReadOggInfo(std::span<const std::uint8_t> bytes);
std::optional<AudioClipInfo> ReadAudioInfo(std::span<const std::uint8_t> bytes);

// Reads the file; null when it is missing or not a clip.
AudioClipPtr LoadAudioClip(const std::filesystem::path& path);

}  // namespace gh
