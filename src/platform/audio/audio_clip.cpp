/*
 * Reads channel count, sample rate and length from the headers of WAV and Ogg files without
 * decoding any sound. LoadAudioClip reads the whole file into memory, ReadAudioInfo tries WAV
 * first and then Ogg, and the result is stored in a shared clip. Bytes that fit neither format
 * give no value, which the loader turns into null.
 */
#include "platform/audio/audio_clip.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace gh {

namespace {

// Little-endian, like the two readers below. None of them checks bounds, so the caller must know
// that the bytes are there.
std::uint32_t U32(std::span<const std::uint8_t> b, size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(std::span<const std::uint8_t> b, size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::int64_t I64(std::span<const std::uint8_t> b, size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | b[at + static_cast<size_t>(i)];
  return static_cast<std::int64_t>(v);
}
// Unlike the number readers, this checks the bounds itself and is false when the tag would run
// past the end.
bool Tag(std::span<const std::uint8_t> b, size_t at, const char* tag) {
  size_t n = std::strlen(tag);
  return at + n <= b.size() && std::memcmp(b.data() + at, tag, n) == 0;
}

}  // namespace

// Walks the chunks, each an 8-byte header (tag and size) and a body, until the data chunk. Unknown
// chunks are skipped by their size.
std::optional<AudioClipInfo> ReadWavInfo(std::span<const std::uint8_t> b) {
  if (b.size() < 12 || !Tag(b, 0, "RIFF") || !Tag(b, 8, "WAVE")) return std::nullopt;
  int channels = 0, rate = 0, blockAlign = 0;
  std::int64_t factSamples = -1, dataBytes = -1;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    std::uint32_t size = U32(b, at + 4);
    size_t body = at + 8;
    size_t avail = b.size() - body;
    if (Tag(b, at, "fmt ")) {
      if (size < 16 || avail < 16) return std::nullopt;
      channels = U16(b, body + 2);
      // A rate above the int range turns negative here and is refused after the loop.
      rate = static_cast<int>(U32(b, body + 4));
      blockAlign = U16(b, body + 12);
    } else if (Tag(b, at, "fact") && avail >= 4 && size >= 4) {
      factSamples = U32(b, body);
    } else if (Tag(b, at, "data")) {
      // A truncated file plays what it holds.
      dataBytes = std::min<std::int64_t>(size, static_cast<std::int64_t>(avail));
      break;
    }
    if (size > avail) break;
    // A chunk of 5 bytes takes up 6, so the next header starts at body + 6.
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  if (channels <= 0 || rate <= 0 || dataBytes < 0) return std::nullopt;
  AudioClipInfo info;
  info.channels = channels;
  info.frequency = rate;
  if (factSamples >= 0)
    info.samples = factSamples;  // compressed formats count their samples here
  else if (blockAlign > 0)
    info.samples = dataBytes / blockAlign;
  else
    return std::nullopt;
  return info;
}

// The length comes from the last granule position of the first page's stream; pages with another
// serial are passed over.
std::optional<AudioClipInfo> ReadOggInfo(std::span<const std::uint8_t> b) {
  // Pages: "OggS", version, flags, granule position (8), serial (4),
  // sequence (4), checksum (4), segment count, segment sizes, data.
  std::optional<std::uint32_t> serial;
  AudioClipInfo info;
  std::int64_t lastGranule = -1;
  std::int64_t preSkip = 0;
  size_t at = 0;
  while (at + 27 <= b.size() && Tag(b, at, "OggS")) {
    std::int64_t granule = I64(b, at + 6);
    std::uint32_t pageSerial = U32(b, at + 14);
    size_t segments = b[at + 26];
    if (at + 27 + segments > b.size()) break;
    size_t dataSize = 0;
    // Segment sizes add up to the page's data: 255, 255 and 10 make 520 bytes.
    for (size_t i = 0; i < segments; ++i) dataSize += b[at + 27 + i];
    size_t data = at + 27 + segments;
    if (!serial) {
      // The first page starts with the codec's identification header.
      std::span<const std::uint8_t> packet = b.subspan(data, std::min(dataSize, b.size() - data));
      if (packet.size() >= 16 && packet[0] == 1 && Tag(packet, 1, "vorbis")) {
        info.channels = packet[11];
        info.frequency = static_cast<int>(U32(packet, 12));
      } else if (packet.size() >= 19 && Tag(packet, 0, "OpusHead")) {
        info.channels = packet[9];
        preSkip = U16(packet, 10);
        info.frequency = 48000;  // Opus positions count at 48 kHz whatever the input rate
      } else {
        return std::nullopt;
      }
      serial = pageSerial;
    } else if (pageSerial == *serial && granule >= 0) {
      lastGranule = granule;
    }
    if (data + dataSize > b.size()) break;
    at = data + dataSize;
  }
  if (!serial || info.channels <= 0 || info.frequency <= 0) return std::nullopt;
  // Opus counts its pre-skip in the granule though it is not played: 48312 with a pre-skip of 312
  // leaves 48000 samples, one second. Without any position the length is 0.
  info.samples = std::max<std::int64_t>(0, lastGranule - preSkip);
  return info;
}

std::optional<AudioClipInfo> ReadAudioInfo(std::span<const std::uint8_t> bytes) {
  if (auto wav = ReadWavInfo(bytes)) return wav;
  return ReadOggInfo(bytes);
}

AudioClipPtr LoadAudioClip(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  auto info = ReadAudioInfo(bytes);
  if (!info) return nullptr;
  auto clip = std::make_shared<AudioClip>();
  clip->name = path.stem().string();
  clip->path = path;
  clip->info = *info;
  return clip;
}

}  // namespace gh
