#pragma once
// The device's wall clock and time zone. By default the system's (the TZ
// environment variable decides the zone); a clock may be fixed to an
// instant and an offset, so date formatting and local-time readings are
// repeatable in tests and tools.
//
//   gh::WallClock clock;
//   clock.SetFixedNow(0);                 // 1970-01-01 00:00 UTC
//   clock.SetFixedUtcOffset(8 * 3600);    // 8 hours east of UTC
//   world.SetService(&clock);             // what WallClock::Of(world) answers
#include <cstdint>
#include <optional>

namespace gh {

class World;

class WallClock {
 public:
  // The world's clock when one is set as its service, else the system clock.
  static const WallClock& Of(const World& world);
  static const WallClock& System();

  // Milliseconds since 1970-01-01 00:00 UTC.
  std::int64_t NowUtcMilliseconds() const;
  // Seconds local time is ahead of UTC at `utcSeconds` (east positive).
  std::int64_t UtcOffsetSeconds(std::int64_t utcSeconds) const;

  void SetFixedNow(std::optional<std::int64_t> utcMilliseconds) { fixedNow_ = utcMilliseconds; }
  void SetFixedUtcOffset(std::optional<std::int64_t> seconds) { fixedOffset_ = seconds; }

 private:
  std::optional<std::int64_t> fixedNow_;
  std::optional<std::int64_t> fixedOffset_;
};

}  // namespace gh
