/*
 * Keeps a byte vector and one position that reads and writes share. Seek computes a target and
 * leaves the upper bound to SetPosition; reads are limited by Remaining, while Write grows the
 * vector on demand. Moving the position does not resize the data, so seeking past the end
 * allocates nothing until a write.
 */
#include "platform/system/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace gh {

void MemoryStream::SetPosition(std::int64_t position) {
  if (position < 0) throw std::out_of_range("stream position must not be negative");
  if (position > kMaxLength) throw std::out_of_range("stream position beyond 2147483647");
  position_ = position;
}

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t base = origin == SeekOrigin::Begin     ? 0
                      : origin == SeekOrigin::Current ? position_
                                                      : length();
  // With the offset bounded, base + offset cannot overflow.
  if (offset > kMaxLength || offset < -kMaxLength)
    throw std::out_of_range("stream seek offset beyond 2147483647");
  std::int64_t target = base + offset;
  if (target < 0) throw std::out_of_range("seeking before the beginning of the stream");
  SetPosition(target);
  return position_;
}

void MemoryStream::SetLength(std::int64_t length) {
  if (length < 0) throw std::out_of_range("stream length must not be negative");
  if (length > kMaxLength) throw std::out_of_range("stream length beyond 2147483647");
  data_.resize(static_cast<size_t>(length));
}

std::vector<std::uint8_t> MemoryStream::Read(std::int64_t count) {
  if (count < 0) throw std::out_of_range("byte count must not be negative");
  const std::int64_t n = std::min(count, Remaining());
  auto first = data_.begin() + static_cast<std::ptrdiff_t>(position_);
  std::vector<std::uint8_t> out(first, first + static_cast<std::ptrdiff_t>(n));
  position_ += n;
  return out;
}

bool MemoryStream::ReadExactly(std::span<std::uint8_t> out) {
  // The size is checked before anything is copied, so a short read changes neither out nor the
  // position.
  if (static_cast<std::int64_t>(out.size()) > Remaining()) return false;
  if (!out.empty()) std::memcpy(out.data(), data_.data() + position_, out.size());
  position_ += static_cast<std::int64_t>(out.size());
  return true;
}

int MemoryStream::ReadByte() {
  if (Remaining() == 0) return -1;
  // The byte widens to 0..255, so 0xFF stays distinct from the -1 that marks the end.
  return data_[static_cast<size_t>(position_++)];
}

void MemoryStream::Write(std::span<const std::uint8_t> bytes) {
  // Returns before the resize, so an empty write past the end does not extend the stream.
  if (bytes.empty()) return;
  const std::int64_t end = position_ + static_cast<std::int64_t>(bytes.size());
  if (end > kMaxLength) throw std::length_error("stream longer than 2147483647 bytes");
  // With length 2 and position 5, one byte makes end 6; resize zeroes the new bytes, and indexes 2
  // to 4 stay zero.
  if (end > length()) data_.resize(static_cast<size_t>(end));
  std::memcpy(data_.data() + position_, bytes.data(), bytes.size());
  position_ = end;
}

}  // namespace gh
