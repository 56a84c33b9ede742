#pragma once
// One segment of a fish path: a quadratic curve from a start point through a
// control point to an end point, travelled in `Duration` seconds at speed
// scale 1. A path is an array of segments travelled in order.
#include <memory>
#include <vector>

#include "platform/math/math.h"

namespace Game {

struct FishPath {
  gh::Vec3 StartPoint{0};
  gh::Vec3 EndedPoint{0};
  gh::Vec3 CtrlPoint{0};
  float Duration = 0;
};

using FishPathArray = std::vector<FishPath>;
// A path shared by every fish that swims it; never changed once made.
using SharedFishPath = std::shared_ptr<const FishPathArray>;

}  // namespace Game
