/*
 * Keeps the generator as a function-local static, so SetRandomSeed restarts the very sequence that
 * Generator hands out.
 */
#include "billiards/game_random.h"

namespace Game::Billiards {
namespace {

std::mt19937& Shared() {
  static std::mt19937 generator(0);
  return generator;
}

}  // namespace

void GameRandom::SetRandomSeed(int seed) { Shared().seed(static_cast<std::uint32_t>(seed)); }

std::mt19937& GameRandom::Generator() {
  return Shared();
}

}  // namespace Game::Billiards
