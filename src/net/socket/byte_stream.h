#pragma once
// Binary reader and writer over bytes, for frame heads: multi-byte fields are
// big-endian (network byte order) on every host.
#include <cstddef>
#include <cstdint>
#include <span>

#include "net/socket/socket_types.h"

namespace Game {

// Reads from a span it does not own; the position never passes the end.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

  size_t Position() const { return position_; }
  size_t Length() const { return data_.size(); }
  size_t Remaining() const { return data_.size() - position_; }
  // Throws SocketException when `position` lies past the end.
  void Seek(size_t position) {
    if (position > data_.size()) ThrowPastEnd(position);
    position_ = position;
  }

  // Each throws SocketException when too few bytes remain. Inline: the
  // receive path reads every frame head through them.
  std::uint8_t ReadUInt8() {
    Require(1);
    return data_[position_++];
  }
  std::uint16_t ReadUInt16() {
    Require(2);
    auto value = static_cast<std::uint16_t>((data_[position_] << 8) | data_[position_ + 1]);
    position_ += 2;
    return value;
  }
  std::int16_t ReadInt16() { return static_cast<std::int16_t>(ReadUInt16()); }
  // A view of the next `count` bytes; valid while the underlying data is.
  std::span<const std::uint8_t> ReadBytes(size_t count) {
    Require(count);
    auto view = data_.subspan(position_, count);
    position_ += count;
    return view;
  }

 private:
  void Require(size_t count) const {
    if (count > Remaining()) ThrowShort(count);
  }
  [[noreturn]] void ThrowShort(size_t count) const;
  [[noreturn]] void ThrowPastEnd(size_t position) const;

  std::span<const std::uint8_t> data_;
  size_t position_ = 0;
};

// Appends to a byte array it does not own.
class ByteWriter {
 public:
  explicit ByteWriter(Bytes& out) : out_(out) {}
  void WriteUInt16(std::uint16_t value) {
    out_.push_back(static_cast<std::uint8_t>(value >> 8));
    out_.push_back(static_cast<std::uint8_t>(value & 0xFF));
  }
  void WriteInt16(std::int16_t value) { WriteUInt16(static_cast<std::uint16_t>(value)); }
  void WriteBytes(std::span<const std::uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  size_t Length() const { return out_.size(); }

 private:
  Bytes& out_;
};

}  // namespace Game
