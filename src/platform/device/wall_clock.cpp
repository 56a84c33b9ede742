/*
 * Answers the time and the zone offset, letting a fixed value win over the system's in each.
 */
#include "platform/device/wall_clock.h"

#include <chrono>
#include <ctime>

#include "platform/engine/world.h"

namespace gh {

const WallClock& WallClock::Of(const World& world) {
  if (const WallClock* clock = world.Service<WallClock>()) return *clock;
  return System();
}

const WallClock& WallClock::System() {
  static const WallClock system;
  return system;
}

std::int64_t WallClock::NowUtcMilliseconds() const {
  if (fixedNow_) return *fixedNow_;
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t WallClock::UtcOffsetSeconds(std::int64_t utcSeconds) const {
  if (fixedOffset_) return *fixedOffset_;
  // The zone's offset at that instant, daylight saving included, comes from the local breakdown. A
  // time that cannot be broken down counts as UTC.
  std::time_t t = static_cast<std::time_t>(utcSeconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  return local.tm_gmtoff;
}

}  // namespace gh
