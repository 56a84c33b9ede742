/*
 * Builds keyframe curves and samples them. Both the constructor and the JSON reader put keys in
 * time order, which the binary search in Evaluate relies on. The reader validates each key, fills
 * in missing tangents from the sorted neighbours and passes the result to the constructor. An
 * empty curve evaluates to 0.
 */
#include "platform/math/animation_curve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace gh {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  // The stable sort keeps keys of equal time in their given order, which makes steps possible:
  // with (0,0), (1,1), (1,5), (2,5) the curve approaches 1 and jumps to 5 at time 1.
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero, so a single key holds v0 everywhere.
  if (t0 == t1) return AnimationCurve({{t0, v0, 0, 0}});
  float slope = (v1 - v0) / (t1 - t0);
  return AnimationCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  // NaN fails both range checks below and would make upper_bound return end().
  if (std::isnan(time)) return keys_.front().value;
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // The range checks leave time strictly between the first and last key, so next has a key before
  // it and is not end().
  auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *next;
  const Keyframe& a = *(next - 1);
  const float dt = b.time - a.time;
  if (dt <= 0) return b.value;
  const float s = (time - a.time) / dt;
  const float s2 = s * s, s3 = s2 * s;
  // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor dt. Linear(0,
  // 0, 2, 4) at time 1 has s = 0.5 and gives 0.5 + 2 - 0.5 = 2.
  return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * dt * a.outTangent +
         (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * dt * b.inTangent;
}

AnimationCurve AnimationCurve::FromJson(const nlohmann::json& description) {
  // A bare array of keys is accepted as well as an object holding one.
  const nlohmann::json* keys = &description;
  if (description.is_object()) {
    auto it = description.find("keys");
    if (it == description.end()) throw std::invalid_argument("a curve needs \"keys\"");
    keys = &*it;
  }
  if (!keys->is_array() || keys->empty())
    throw std::invalid_argument("a curve's keys are a non-empty array of [time, value(, in, out)]");
  struct Given {
    Keyframe key;
    bool tangents;
  };
  std::vector<Given> read;
  for (size_t i = 0; i < keys->size(); ++i) {
    const auto& k = (*keys)[i];
    if (!k.is_array() || (k.size() != 2 && k.size() != 4))
      throw std::invalid_argument("key " + std::to_string(i) + " is not [time, value(, in, out)]");
    for (const auto& n : k)
      if (!n.is_number() || !std::isfinite(n.get<double>()))
        throw std::invalid_argument("key " + std::to_string(i) +
                                    " holds a value that is not a finite number");
    Keyframe key{k[0].get<float>(), k[1].get<float>(), 0, 0};
    if (k.size() == 4) key.inTangent = k[2].get<float>(), key.outTangent = k[3].get<float>();
    read.push_back({key, k.size() == 4});
  }
  // The tangent flags are sorted along with their keys, so read[i] and out[i] describe the same
  // key below.
  std::stable_sort(read.begin(), read.end(),
                   [](const Given& a, const Given& b) { return a.key.time < b.key.time; });
  std::vector<Keyframe> out;
  for (const Given& g : read) out.push_back(g.key);
  // Keys without tangents: the slopes towards their neighbours.
  for (size_t i = 0; i < out.size(); ++i) {
    // For [0,0], [1,2], [3,2] the middle key gets in 2 and out 0. The outer sides of the end keys,
    // and sides facing a key of equal time, stay 0.
    if (read[i].tangents) continue;
    if (i > 0 && out[i].time > out[i - 1].time)
      out[i].inTangent = (out[i].value - out[i - 1].value) / (out[i].time - out[i - 1].time);
    if (i + 1 < out.size() && out[i + 1].time > out[i].time)
      out[i].outTangent = (out[i + 1].value - out[i].value) / (out[i + 1].time - out[i].time);
  }
  return AnimationCurve(std::move(out));
}

}  // namespace gh
