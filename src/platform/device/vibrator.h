#pragma once
// The framework's vibration service. A level n vibrates for n × 200 + 100
// milliseconds; levels are clamped to 0..kMaxLevel, so a script cannot keep
// the motor running for minutes. The desktop has no motor: vibrations are
// counted and logged at debug level.
#include <cstdint>

#include "platform/engine/component.h"
#include "platform/log/logger.h"

namespace gh {

class World;

// One per world (a scene singleton).
class Vibrator : public Component {
 public:
  static constexpr int kMaxLevel = 24;  // 4.9 s

  static Vibrator& Of(World& world);

  static int DurationOfLevel(int level) { return level * 200 + 100; }

  void Vibrate(int level);

  int count() const { return count_; }
  int lastMilliseconds() const { return lastMilliseconds_; }

  void Awake() override;
  void OnDestroy() override;

 private:
  int count_ = 0;
  int lastMilliseconds_ = 0;
  Logger logger_{"Device"};
};

}  // namespace gh
