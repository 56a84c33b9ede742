#pragma once
// The world's virtual clock. Tests advance it exactly; the runner paces it
// with the real clock. Game time is scaled by timeScale, real time is not.
#include <cstdint>

namespace gh {

struct Time {
  static constexpr float kMaxTimeScale = 100;  // faster scales are refused

  double time = 0;           // game time at the start of this frame, seconds
  float deltaTime = 0;       // game time of this frame (fixedDeltaTime inside a fixed step)
  double unscaledTime = 0;   // real time of the world, seconds
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;
  double fixedTime = 0;      // game time of the last fixed step
  // Game time a frame may advance, after scaling: longer frames are clipped,
  // as a stalled device would be, and the fixed steps of one frame stay
  // bounded (ceil(maximumDeltaTime / fixedDeltaTime)) whatever the scale.
  float maximumDeltaTime = 1.0f / 3.0f;
  std::int64_t frameCount = 0;
  bool inFixedTimeStep = false;
};

}  // namespace gh
