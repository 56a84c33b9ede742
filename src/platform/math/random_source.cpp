#include "platform/math/random_source.h"

namespace gh {

void RandomSource::Seed(std::uint64_t seed) {
  seed_ = seed;
  state_ = seed;
}

// splitmix64: small, fast, and good enough for game randomness.
std::uint64_t RandomSource::Next() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

int RandomSource::Range(int min, int max) {
  if (max <= min) return min;
  auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min) + 1;
  // Rejection keeps every value equally likely.
  std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t r;
  do r = Next();
  while (r >= limit);
  return static_cast<int>(min + static_cast<std::int64_t>(r % span));
}

float RandomSource::Value() {
  return static_cast<float>(Next() >> 40) / static_cast<float>(1u << 24);
}

}  // namespace gh
