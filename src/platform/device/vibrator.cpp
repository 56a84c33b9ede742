/*
 * Clamps a requested level, records the resulting duration and counts the call for each world's
 * single instance.
 */
#include "platform/device/vibrator.h"

#include <algorithm>

#include "platform/engine/world.h"
#include "platform/render/scene_singleton.h"

namespace gh {

Vibrator& Vibrator::Of(World& world) {
  return SceneSingletonOf<Vibrator>(world, "Vibrator");
}

void Vibrator::Awake() {
  ClaimSceneSingleton(*this);
}
void Vibrator::OnDestroy() {
  ReleaseSceneSingleton(*this);
}

void Vibrator::Vibrate(int level) {
  // A level of -3 runs as 0 (100 ms) and 99 as 24 (4900 ms).
  level = std::clamp(level, 0, kMaxLevel);
  lastMilliseconds_ = DurationOfLevel(level);
  ++count_;
  logger_.Debug("vibrate {0} ms", lastMilliseconds_);
}

}  // namespace gh
