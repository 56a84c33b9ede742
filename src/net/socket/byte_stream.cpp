#include "net/socket/byte_stream.h"

#include <string>

namespace Game {

void ByteReader::Seek(size_t position) {
  if (position > data_.size())
    throw SocketException("seek to " + std::to_string(position) + " past the end (" +
                          std::to_string(data_.size()) + " bytes)");
  position_ = position;
}

void ByteReader::Require(size_t count) const {
  if (count > Remaining())
    throw SocketException("read of " + std::to_string(count) + " bytes with " +
                          std::to_string(Remaining()) + " left");
}

std::uint8_t ByteReader::ReadUInt8() {
  Require(1);
  return data_[position_++];
}

std::uint16_t ByteReader::ReadUInt16() {
  Require(2);
  auto value = static_cast<std::uint16_t>((data_[position_] << 8) | data_[position_ + 1]);
  position_ += 2;
  return value;
}

std::int16_t ByteReader::ReadInt16() {
  return static_cast<std::int16_t>(ReadUInt16());
}

std::span<const std::uint8_t> ByteReader::ReadBytes(size_t count) {
  Require(count);
  auto view = data_.subspan(position_, count);
  position_ += count;
  return view;
}

}  // namespace Game
