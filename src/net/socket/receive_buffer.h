#pragma once
// The receive buffer of one socket client: the bytes received but not yet cut
// into frames, always starting at offset 0. It holds at most one incomplete
// frame between chunks, so it stays below two reads plus one frame in size.
#include <cstddef>
#include <cstdint>
#include <span>

#include "net/socket/socket_types.h"

namespace Game {

class ReceiveBuffer {
 public:
  // A closed buffer (before Open, after Close) holds nothing.
  void Open() { open_ = true; }
  void Close() {
    open_ = false;
    Bytes().swap(data_);
  }
  bool IsOpen() const { return open_; }

  void Append(std::span<const std::uint8_t> bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
  }
  // Drops the first `count` bytes and moves the rest to offset 0.
  void Consume(size_t count) {
    data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(count));
  }
  void Clear() { data_.clear(); }

  std::span<const std::uint8_t> Contents() const { return data_; }
  size_t Length() const { return data_.size(); }
  bool Empty() const { return data_.empty(); }

 private:
  Bytes data_;
  bool open_ = false;
};

}  // namespace Game
