#pragma once
// A seedable source of pseudo-random numbers. Equal seeds give equal
// sequences on every platform (the generator and the range mappings are
// fixed here, not left to the standard library's distributions).
#include <cstdint>

namespace gh {

class RandomSource {
 public:
  explicit RandomSource(std::uint64_t seed = 0) { Seed(seed); }

  void Seed(std::uint64_t seed);
  std::uint64_t seed() const { return seed_; }

  // Uniform over all 64-bit values.
  std::uint64_t Next();
  // Uniform in [min, max], both included; min when max < min.
  int Range(int min, int max);
  // Uniform in [0, 1).
  float Value();
  // Uniform in [min, max).
  float Range(float min, float max) { return min + (max - min) * Value(); }

 private:
  std::uint64_t seed_ = 0;
  std::uint64_t state_ = 0;
};

}  // namespace gh
