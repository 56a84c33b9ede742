#pragma once
// Reads numbers and strings from a memory stream in little-endian (the
// default) or big-endian byte order: what scripts decode socket bodies with.
//
//   BinaryReader r(std::make_shared<MemoryStream>(body), ByteOrder::Big);
//   auto kind = r.Read<std::uint16_t>();
//   std::string name = r.ReadString16();      // a 16-bit length, then UTF-8 bytes
//
// A read that finds too few bytes throws EndOfStream and leaves the
// position where the read began, so a partial value is never half consumed.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/system/byte_order.h"
#include "platform/system/memory_stream.h"

namespace gh {

class EndOfStream : public std::runtime_error {
 public:
  EndOfStream() : std::runtime_error("Unable to read beyond the end of the stream.") {}
};

class BinaryReader {
 public:
  // Throws std::invalid_argument for a null stream.
  explicit BinaryReader(std::shared_ptr<MemoryStream> stream, ByteOrder order = ByteOrder::Little);
  // Over a stream of its own holding `bytes`.
  explicit BinaryReader(std::span<const std::uint8_t> bytes, ByteOrder order = ByteOrder::Little)
      : BinaryReader(std::make_shared<MemoryStream>(bytes), order) {}

  const std::shared_ptr<MemoryStream>& stream() const { return stream_; }
  ByteOrder order() const { return order_; }
  void SetOrder(ByteOrder order) { order_ = order; }

  // An integer or floating-point value of T's width.
  template <class T>
  T Read() {
    std::uint8_t bytes[sizeof(T)];
    if (!stream_->ReadExactly(bytes)) throw EndOfStream();
    return FromBytes<T>(bytes, order_);
  }
  bool ReadBoolean() { return Read<std::uint8_t>() != 0; }
  // Up to `count` bytes (fewer at the end of the stream).
  std::vector<std::uint8_t> ReadBytes(std::int64_t count) { return stream_->Read(count); }
  // A length as a 7-bit encoded integer, then that many bytes.
  std::string ReadString();
  // A 16-bit or 32-bit unsigned length in the reader's byte order, then that many bytes.
  std::string ReadString16();
  std::string ReadString32();

 private:
  // `length` bytes as a string, or EndOfStream with the position back at `start`.
  std::string ReadText(std::int64_t start, std::uint64_t length);

  std::shared_ptr<MemoryStream> stream_;
  ByteOrder order_;
};

}  // namespace gh
