/*
 * Turns a value between two bounds into a percentage label and the size of the bar children.
 * Changes of bounds, value or size end in Update, which redraws from the value it is given. value_
 * is the value asked for and shown_ the one last drawn, so the two can differ while a tween runs.
 */
#include "platform/ui/gprogressbar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/json_fields.h"

namespace gh::ui {

void GProgressBar::SetMin(double min) {
  min_ = min;
  Update(value_);
}

void GProgressBar::SetMax(double max) {
  max_ = max;
  Update(value_);
}

void GProgressBar::SetValue(double value) {
  GTween::Kill(this);
  value_ = value;
  Update(value);
}

// Starts from shown_, so a tween cut short carries on from what is on screen. The old tween is
// killed before the new one gets this target, or Kill would end both.
GTweenerPtr GProgressBar::TweenValue(double value, float duration) {
  double from = shown_;
  GTween::Kill(this);
  value_ = value;
  auto tweener = GTween::To(static_cast<float>(from), static_cast<float>(value), duration);
  tweener->SetTarget(this, TweenPropType::Progress);
  return tweener;
}

void GProgressBar::Update(double value) {
  shown_ = value;
  double range = max_ - min_;
  // An empty or inverted range gives 0 and no division. Min 20, max 120 and value 45 give 25 / 100
  // = 0.25, shown as "25%".
  double percent = range > 0 ? std::clamp((value - min_) / range, 0.0, 1.0) : 0.0;
  if (GObject* title = title_.Get())
    title->SetText(std::to_string(static_cast<long long>(std::lround(percent * 100))) + "%");
  if (GObject* bar = bar_.Get())
    bar->SetWidth(std::round(static_cast<float>(percent) * (barMaxWidth_ + barDeltaWidth_)) -
                  barDeltaWidth_);
  if (GObject* bar = barV_.Get())
    bar->SetHeight(std::round(static_cast<float>(percent) * (barMaxHeight_ + barDeltaHeight_)) -
                   barDeltaHeight_);
}

// Keeps the gap between component and bar: width 200 with a bar of 180 leaves 20, so at width 300
// the full bar is 280. Drawing shown_ keeps a running tween in place.
void GProgressBar::HandleSizeChanged() {
  if (bar_) barMaxWidth_ = width() - barDeltaWidth_;
  if (barV_) barMaxHeight_ = height() - barDeltaHeight_;
  Update(shown_);
}

void GProgressBar::ConstructFromXML(const nlohmann::json& d) {
  title_ = GetChild("title");
  bar_ = GetChild("bar");
  barV_ = GetChild("bar_v");
  // The size the bar has now counts as its full size, so it must be read before Update resizes the
  // bar.
  if (GObject* bar = bar_.Get()) {
    barMaxWidth_ = bar->width();
    barDeltaWidth_ = width() - barMaxWidth_;
  }
  if (GObject* bar = barV_.Get()) {
    barMaxHeight_ = bar->height();
    barDeltaHeight_ = height() - barMaxHeight_;
  }
  if (const nlohmann::json* p = json_fields::Find(d, "progressBar")) {
    min_ = json_fields::Number(*p, "min", static_cast<float>(min_));
    max_ = json_fields::Number(*p, "max", static_cast<float>(max_));
    value_ = json_fields::Number(*p, "value", static_cast<float>(value_));
  }
  Update(value_);
}

void GProgressBar::Setup(const nlohmann::json& d) {
  GComponent::Setup(d);
  using namespace json_fields;
  if (Has(d, "min")) min_ = Number(d, "min", 0);
  if (Has(d, "max")) max_ = Number(d, "max", 100);
  if (Has(d, "value")) value_ = Number(d, "value", 0);
  Update(value_);
}

}  // namespace gh::ui
