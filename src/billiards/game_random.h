#pragma once
// The billiards engine's one shared pseudo-random generator. It is seeded
// with 0 on first use so that every client of a game draws the same numbers
// once the scripts give them the same seed (SetRandomSeed).
//
// GetRandomOneOrMinusOne answers 1 without drawing: the spin direction after
// hard contacts must be the same on every client, whatever each drew before.
#include <cstdint>
#include <random>

namespace Game::Billiards {

class GameRandom {
 public:
  GameRandom() = delete;

  static void SetRandomSeed(int seed);
  static int GetRandomOneOrMinusOne() { return 1; }
  // The generator, seeded with 0 on first use.
  static std::mt19937& Generator();
};

}  // namespace Game::Billiards
