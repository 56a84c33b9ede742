#include "fishing/game_constants.h"

#include <bit>

#include "platform/engine/layers.h"

namespace Game {

void GameConstants::Init(gh::Layers& layers) {
  Mask_Fish = static_cast<std::int32_t>(1u << layers.Define("Fish"));
  Mask_Bound = static_cast<std::int32_t>(1u << layers.Define("Bound"));
  Mask_Bullet = static_cast<std::int32_t>(1u << layers.Define("Bullet"));
  Mask_Box = static_cast<std::int32_t>(1u << layers.Define("Box"));
}

int GameConstants::FishLayer() {
  return Mask_Fish == 0 ? -1 : std::countr_zero(static_cast<std::uint32_t>(Mask_Fish));
}

}  // namespace Game
