#pragma once
// The stack of a hierarchy walk done without recursion, so that a chain of
// any depth cannot overflow the C stack. The first N entries live inside the
// object (the usual shallow scene allocates nothing); deeper walks spill to
// the heap.
#include <array>
#include <cstddef>
#include <vector>

namespace gh {

template <class T, std::size_t N = 32>
class WalkStack {
 public:
  void push(const T& value) {
    if (size_ < N)
      inline_[size_] = value;
    else
      spill_.push_back(value);
    ++size_;
  }
  T pop() {
    --size_;
    if (size_ < N) return inline_[size_];
    T value = spill_.back();
    spill_.pop_back();
    return value;
  }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

 private:
  std::array<T, N> inline_;  // only entries below size_ are ever read
  std::vector<T> spill_;
  std::size_t size_ = 0;
};

}  // namespace gh
