/*
 * Encodes length-prefixed strings into a shared memory stream. Each string method first checks
 * that the size fits its prefix, so a text refused there leaves nothing written, then writes the
 * prefix and lets WriteText add the raw bytes. The stream's position moves past both, ready for
 * the next value.
 */
#include "platform/system/binary_writer.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace gh {

BinaryWriter::BinaryWriter(std::shared_ptr<MemoryStream> stream, ByteOrder order)
    : stream_(std::move(stream)), order_(order) {
  if (!stream_) throw std::invalid_argument("BinaryWriter needs a stream");
}

void BinaryWriter::WriteText(std::string_view text) {
  stream_->Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                               text.size()));
}

void BinaryWriter::WriteString(std::string_view text) {
  if (text.size() > static_cast<size_t>(MemoryStream::kMaxLength))
    throw std::length_error("string longer than 2147483647 bytes");
  std::uint8_t prefix[5];
  size_t n = 0;
  // Seven bits go out per byte, lowest first, with the top bit set while more follow: 300 becomes
  // 0xAC 0x02. Zero still yields one byte, because v is tested after storing.
  for (std::uint32_t v = static_cast<std::uint32_t>(text.size());; v >>= 7) {
    prefix[n++] = static_cast<std::uint8_t>((v & 0x7F) | (v >= 0x80 ? 0x80 : 0));
    if (v < 0x80) break;
  }
  stream_->Write(std::span<const std::uint8_t>(prefix, n));
  WriteText(text);
}

void BinaryWriter::WriteString16(std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint16_t>::max())
    throw std::length_error("string of " + std::to_string(text.size()) +
                            " bytes is too long for a 16-bit length");
  Write(static_cast<std::uint16_t>(text.size()));
  WriteText(text);
}

void BinaryWriter::WriteString32(std::string_view text) {
  if (text.size() > static_cast<size_t>(MemoryStream::kMaxLength))
    throw std::length_error("string longer than 2147483647 bytes");
  Write(static_cast<std::uint32_t>(text.size()));
  WriteText(text);
}

}  // namespace gh
