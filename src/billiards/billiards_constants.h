#pragma once
// Constants shared by the billiards engine, and the tags that tell its
// colliders apart. The table lies in the world's X-Z plane with Y up; ball
// centres rest at y = 0 (the server simulates in 2D: its x is world X, its y
// is world Z).
#include "platform/math/math.h"

namespace Game::Billiards {

struct BilliardsConstants {
  BilliardsConstants() = delete;

  static constexpr float BallRadius = 0.5f;
  // Radius of every sphere cast that stands for a ball.
  static constexpr float BallTestRadius = 0.49f;
  static constexpr float BallDiameter = 1.0f;
  // Spacing test while the cue ball is carried in hand.
  static constexpr float BallTestDiameter = 1.02f;
  // Integration step of the key frame replay, seconds.
  static constexpr float ServerWorldStep = 0.02f;
  static constexpr gh::Color CamTopAmbientColor{0, 0, 0, 1};
  static constexpr gh::Color CamNormalAmbientColor{167 / 255.0f, 167 / 255.0f, 167 / 255.0f, 1};
};

// Collider tags of the billiards scene.
namespace BilliardsTags {
inline constexpr const char* Ball = "ballTag";
inline constexpr const char* Side = "colSideTag";        // a rail cushion
inline constexpr const char* SideEnd = "colSideEndTag";  // a rail end at a pocket's mouth
inline constexpr const char* Hole = "colHoleTag";        // a pocket hole
}  // namespace BilliardsTags

}  // namespace Game::Billiards
