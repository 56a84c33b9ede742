/*
 * Turns layer indices into single-bit masks and back, and decides which pairs of the fish scene's
 * layers collide. Init must run before ConfigureCollisions, which does nothing while the fish mask
 * is still zero.
 */
#include "fishing/game_constants.h"

#include <bit>

#include "platform/engine/layers.h"
#include "platform/physics2d/physics2d_world.h"

namespace Game {

void GameConstants::Init(gh::Layers& layers) {
  // Layer 8 gives the mask 1 << 8 = 256. The shift is unsigned so that layer 31 can use the top
  // bit.
  Mask_Fish = static_cast<std::int32_t>(1u << layers.Define("Fish"));
  Mask_Bound = static_cast<std::int32_t>(1u << layers.Define("Bound"));
  Mask_Bullet = static_cast<std::int32_t>(1u << layers.Define("Bullet"));
  Mask_Box = static_cast<std::int32_t>(1u << layers.Define("Box"));
}

void GameConstants::ConfigureCollisions(gh::Physics2DWorld& physics) {
  int fish = FishLayer();
  if (fish < 0) return;
  // Undoes the shift of Init: the mask 256 has eight trailing zero bits, so it gives layer 8
  // again.
  auto layer = [](std::int32_t mask) { return std::countr_zero(static_cast<std::uint32_t>(mask)); };
  int bound = layer(Mask_Bound), bullet = layer(Mask_Bullet), box = layer(Mask_Box);
  const int pairs[][2] = {{bullet, bullet}, {bullet, box},  {fish, fish}, {fish, bound},
                          {fish, box},      {bound, bound}, {bound, box}, {box, box}};
  for (const auto& p : pairs) physics.IgnoreLayerCollision(p[0], p[1]);
  // A bullet that grazes a wall bounces off it too instead of sliding along it.
  physics.SetVelocityThreshold(0);
}

int GameConstants::FishLayer() {
  return Mask_Fish == 0 ? -1 : std::countr_zero(static_cast<std::uint32_t>(Mask_Fish));
}

}  // namespace Game
