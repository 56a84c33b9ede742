#pragma once
// Constants of the fish scene: the masks of its physics layers and its depth
// and drawing-order scales. The masks come from the scene's layer table:
// Init names the four layers (or finds them when a template named them first).
#include <cstdint>

namespace gh {
class Layers;
class Physics2DWorld;
}  // namespace gh

namespace Game {

class GameConstants {
 public:
  static inline std::int32_t Mask_Fish = 0;
  static inline std::int32_t Mask_Bound = 0;
  static inline std::int32_t Mask_Bullet = 0;
  static inline std::int32_t Mask_Box = 0;

  static constexpr float MaxZ = 800;
  static constexpr float ZRate = 2;
  static constexpr std::int32_t ZOrderStep = 1;
  static constexpr std::int32_t MaxZOrder = 1000;

  // Defines the layers "Fish", "Bound", "Bullet" and "Box" and sets the masks.
  static void Init(gh::Layers& layers);
  // Layer index of "Fish" after Init (-1 before).
  static int FishLayer();
  // The fish scene's collision matrix: bullets touch fish (as triggers) and
  // bounce off the bounds; no other pair of the four layers meets, so the
  // physics step spends nothing on bullets crossing bullets, fish crossing
  // fish or anything inside the play-area box. Queries ignore the matrix.
  // Bullets bounce at any angle (no speed below which a contact stops bouncing).
  static void ConfigureCollisions(gh::Physics2DWorld& physics);
};

}  // namespace Game
