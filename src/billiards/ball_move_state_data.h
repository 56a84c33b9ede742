#pragma once
// One key frame of the game server's simulation for one ball.
#include "platform/math/math.h"

namespace Game::Billiards {

struct BallMoveStateData {
  float time = 0;             // seconds since the shot began
  gh::Vec3 position{0};       // ball centre (x, 0, z)
  gh::Vec3 velocity{0};       // units per second (x, 0, z)
  float angularVelocity = 0;  // spin about the vertical axis, degrees per second
  float rotation = 0;         // accumulated spin angle, degrees
  float linearDamping = 0;
  float angularDamping = 0;
  gh::Vec3 accVelocity{0};  // velocity increment added once per step (x, 0, z)
  float accDamping = 0;
  int pottedPacketId = 0;  // > 0: the ball drops into that pocket here
  bool hitBall = false;
  bool hitRail = false;
};

}  // namespace Game::Billiards
