#pragma once
// A curve of values over time made of keys (time, value, in and out
// tangents), evaluated with cubic Hermite segments between keys and held
// at the first and last value outside them.
//
// In templates: {"keys": [[time, value], [time, value, inTangent, outTangent], ...]}
// (keys without tangents get the slope of a straight line to their neighbours).
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace gh {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);
  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);

  float Evaluate(float time) const;
  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }

  // Throws std::invalid_argument naming what is wrong.
  static AnimationCurve FromJson(const nlohmann::json& description);

 private:
  std::vector<Keyframe> keys_;  // sorted by time
};

}  // namespace gh
