#pragma once
// Writes numbers and strings to a memory stream in little-endian (the
// default) or big-endian byte order, the counterpart of BinaryReader.
//
//   BinaryWriter w(std::make_shared<MemoryStream>(), ByteOrder::Big);
//   w.Write<std::uint16_t>(7);
//   w.WriteString16("name");
//   socket.Send(w.stream()->bytes());
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/system/byte_order.h"
#include "platform/system/memory_stream.h"

namespace gh {

class BinaryWriter {
 public:
  // Throws std::invalid_argument for a null stream.
  explicit BinaryWriter(std::shared_ptr<MemoryStream> stream, ByteOrder order = ByteOrder::Little);
  // Into a stream of its own.
  explicit BinaryWriter(ByteOrder order = ByteOrder::Little)
      : BinaryWriter(std::make_shared<MemoryStream>(), order) {}

  const std::shared_ptr<MemoryStream>& stream() const { return stream_; }
  ByteOrder order() const { return order_; }
  void SetOrder(ByteOrder order) { order_ = order; }

  template <class T>
  void Write(T value) {
    std::uint8_t bytes[sizeof(T)];
    ToBytes(value, bytes, order_);
    stream_->Write(bytes);
  }
  void WriteBoolean(bool value) { Write<std::uint8_t>(value ? 1 : 0); }
  void WriteBytes(std::span<const std::uint8_t> bytes) { stream_->Write(bytes); }
  // The length as a 7-bit encoded integer, then the bytes.
  void WriteString(std::string_view text);
  // A 16-bit or 32-bit length in the writer's byte order, then the bytes;
  // std::length_error when the text is longer than the prefix can say.
  void WriteString16(std::string_view text);
  void WriteString32(std::string_view text);

 private:
  void WriteText(std::string_view text);

  std::shared_ptr<MemoryStream> stream_;
  ByteOrder order_;
};

}  // namespace gh
