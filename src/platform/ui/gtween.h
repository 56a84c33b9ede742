#pragma once
// The toolkit's tweens: value tweens from a start to an end value over a
// duration, with an ease, a target (so they can be killed with it, and may
// drive one of its properties), and update and completion callbacks that
// receive the tweener with its current value.
//
//   GTween::To(0, 100, 0.5f).SetEase(EaseType::QuadOut).SetTarget(&bar, TweenPropType::Progress)
//       .OnComplete([](GTweener&) { ... });
//   GTween::Kill(&bar);   // kills every tween of that target
//
// They ride on the world's tween manager and run on real (unscaled) time,
// so a slowed-down game keeps a responsive UI.
#include <memory>

#include "platform/lua/callback.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween_manager.h"
#include "platform/ui/ui_types.h"

namespace gh::ui {

class GObject;
class GTweener;

// The toolkit's ease values; each maps onto gh::Ease.
enum class EaseType {
  Linear,
  SineIn,
  SineOut,
  SineInOut,
  QuadIn,
  QuadOut,
  QuadInOut,
  CubicIn,
  CubicOut,
  CubicInOut,
  QuartIn,
  QuartOut,
  QuartInOut,
  QuintIn,
  QuintOut,
  QuintInOut,
  ExpoIn,
  ExpoOut,
  ExpoInOut,
  CircIn,
  CircOut,
  CircInOut,
  ElasticIn,
  ElasticOut,
  ElasticInOut,
  BackIn,
  BackOut,
  BackInOut,
  BounceIn,
  BounceOut,
  BounceInOut,
};
Ease ToEase(EaseType type);

using GTweenerPtr = std::shared_ptr<GTweener>;
using GTweenCallback = Callback<void()>;
using GTweenCallback1 = Callback<void(GTweenerPtr)>;

class GTweener : public std::enable_shared_from_this<GTweener> {
 public:
  float startValue() const { return start_; }
  float endValue() const { return end_; }
  // The value at the latest step.
  float value() const { return value_; }
  float duration() const { return duration_; }
  const void* target() const { return target_; }
  // The object given with SetTarget(GObject*, prop), while it lives; else null.
  GObject* targetObject() const { return object_.Get(); }
  TweenPropType propType() const { return prop_; }

  GTweener& SetEase(EaseType ease);
  GTweener& SetDelay(float seconds);
  // Kill(target) finds the tween by this target.
  GTweener& SetTarget(const void* target);
  // The tween also drives that property of the object.
  GTweener& SetTarget(GObject* target, TweenPropType prop);
  GTweener& OnUpdate(GTweenCallback1 callback);
  GTweener& OnUpdate(GTweenCallback callback);
  GTweener& OnComplete(GTweenCallback1 callback);
  GTweener& OnComplete(GTweenCallback callback);

  bool Kill(bool complete = false) { return handle_.Kill(complete); }
  bool isActive() const { return handle_.IsActive(); }
  TweenHandle& handle() { return handle_; }

 private:
  friend class GTween;
  void Step(float value);
  void Completed();

  TweenHandle handle_;
  float start_ = 0, end_ = 0, value_ = 0, duration_ = 0;
  const void* target_ = nullptr;
  ObjectRef<GObject> object_;
  TweenPropType prop_ = TweenPropType::None;
  GTweenCallback1 onUpdate_, onComplete_;
};

class GTween {
 public:
  // A running value tween (it starts at the next frame).
  static GTweenerPtr To(float start, float end, float duration);
  static GTweenerPtr DelayedCall(float delay);
  static int Kill(const void* target, bool complete = false);
  static bool IsTweening(const void* target);

  // Applies a tween value to a property of an object.
  static void ApplyProp(GObject& object, TweenPropType prop, float value);
};

}  // namespace gh::ui
