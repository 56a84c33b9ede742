#pragma once
// A growable byte stream in memory with a read/write position, the store
// beneath the binary reader and writer scripts decode and encode message
// bodies with.
//
//   MemoryStream s(body);        // reading a body
//   s.Read(4);                   // up to 4 bytes from the position
//   s.Seek(-2, SeekOrigin::Current);
//
// The position may lie beyond the end; a write there fills the gap with
// zeros. Lengths and positions stay below kMaxLength, so a script cannot
// make the host allocate without bound by seeking far and writing a byte.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gh {

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

class MemoryStream {
 public:
  static constexpr std::int64_t kMaxLength = 0x7FFFFFFF;

  MemoryStream() = default;
  explicit MemoryStream(std::span<const std::uint8_t> bytes) : data_(bytes.begin(), bytes.end()) {}

  std::int64_t length() const { return static_cast<std::int64_t>(data_.size()); }
  std::int64_t position() const { return position_; }
  // Throws std::out_of_range outside 0..kMaxLength.
  void SetPosition(std::int64_t position);
  // The new position; throws std::out_of_range when it would leave 0..kMaxLength.
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin);
  // Cuts or zero-extends the stream; the position stays (it may then lie
  // beyond the end).
  void SetLength(std::int64_t length);
  std::int64_t Remaining() const { return position_ < length() ? length() - position_ : 0; }

  // Up to `count` bytes from the position, which moves past them.
  std::vector<std::uint8_t> Read(std::int64_t count);
  // Exactly out.size() bytes, or false and nothing read.
  bool ReadExactly(std::span<std::uint8_t> out);
  // The next byte, or -1 at the end.
  int ReadByte();
  void Write(std::span<const std::uint8_t> bytes);
  void WriteByte(std::uint8_t byte) { Write(std::span<const std::uint8_t>(&byte, 1)); }

  const std::vector<std::uint8_t>& bytes() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
  std::int64_t position_ = 0;
};

}  // namespace gh
