/*
 * Decodes length-prefixed strings from a shared memory stream. Each string method notes the
 * position before its prefix, decodes the length and hands both to ReadText, which checks the
 * length against what remains before copying. On failure the position returns to that start,
 * prefix included.
 */
#include "platform/system/binary_reader.h"

#include <stdexcept>

namespace gh {

BinaryReader::BinaryReader(std::shared_ptr<MemoryStream> stream, ByteOrder order)
    : stream_(std::move(stream)), order_(order) {
  if (!stream_) throw std::invalid_argument("BinaryReader needs a stream");
}

std::string BinaryReader::ReadText(std::int64_t start, std::uint64_t length) {
  if (length > static_cast<std::uint64_t>(stream_->Remaining())) {
    stream_->SetPosition(start);
    throw EndOfStream();
  }
  std::vector<std::uint8_t> bytes = stream_->Read(static_cast<std::int64_t>(length));
  return std::string(bytes.begin(), bytes.end());
}

std::string BinaryReader::ReadString() {
  const std::int64_t start = stream_->position();
  std::uint32_t length = 0;
  // At most five bytes of seven bits each make a 32-bit length.
  for (int shift = 0;; shift += 7) {
    const int byte = stream_->ReadByte();
    if (byte < 0) {
      stream_->SetPosition(start);
      throw EndOfStream();
    }
    // The fifth byte lands at bit 28, where only four bits still fit, so a higher bit,
    // continuation bit included, is refused.
    if (shift == 28 && (byte & 0xF0)) {
      stream_->SetPosition(start);
      throw std::runtime_error("string length is not a valid 7-bit encoded integer");
    }
    // Low groups come first: bytes 0xAC 0x02 give 0x2C + (2 << 7) = 300.
    length |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) break;
  }
  return ReadText(start, length);
}

std::string BinaryReader::ReadString16() {
  const std::int64_t start = stream_->position();
  return ReadText(start, Read<std::uint16_t>());
}

std::string BinaryReader::ReadString32() {
  const std::int64_t start = stream_->position();
  return ReadText(start, Read<std::uint32_t>());
}

}  // namespace gh
