#pragma once
// A progress bar: a value between min and max shown by the width of its
// child "bar" (and the height of "bar_v"), and as a percentage in its child
// "title" when it has one.
#include "platform/ui/gcomponent.h"
#include "platform/ui/gtween.h"

namespace gh::ui {

class GProgressBar : public GComponent {
 public:
  GProgressBar() { SetType(ObjectType::ProgressBar); }

  double min() const { return min_; }
  void SetMin(double min);
  double max() const { return max_; }
  void SetMax(double max);
  double value() const { return value_; }
  // Sets the value at once (a running value tween is killed).
  void SetValue(double value);
  // Tweens the shown value from the current one to `value`.
  GTweenerPtr TweenValue(double value, float duration);
  // Shows `value` without changing the value (the tween's step).
  void Update(double value);

  void ConstructFromXML(const nlohmann::json& description) override;
  void Setup(const nlohmann::json& description) override;

 protected:
  void HandleSizeChanged() override;

 private:
  double min_ = 0, max_ = 100, value_ = 50, shown_ = 50;
  float barMaxWidth_ = 0, barMaxHeight_ = 0;
  float barDeltaWidth_ = 0, barDeltaHeight_ = 0;
  ObjectRef<GObject> bar_, barV_, title_;
};

}  // namespace gh::ui
