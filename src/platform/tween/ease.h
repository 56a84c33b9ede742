#pragma once
// Easing curves: map linear progress 0..1 to eased progress.
#include <string_view>

namespace gh {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce
};

float EvaluateEase(Ease ease, float t);
// Throws std::invalid_argument listing the valid names.
Ease ParseEase(std::string_view name);
std::string_view ToString(Ease ease);

}  // namespace gh
