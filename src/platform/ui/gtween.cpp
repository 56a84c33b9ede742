/*
 * Wraps the tween manager's value tweens in shared GTweener objects that can drive a property of a
 * UI object. GTween::To starts the tween; at each step the manager calls Step, which stores the
 * value, applies it through ApplyProp and then runs the update callback. Completed runs the
 * completion callback. Starting a tween needs a running toolkit, while Kill and IsTweening simply
 * find nothing without one.
 */
#include "platform/ui/gtween.h"

#include <stdexcept>

#include "platform/ui/gobject.h"
#include "platform/ui/gprogressbar.h"
#include "platform/ui/toolkit.h"

namespace gh::ui {

namespace {

TweenManager& Tweens() {
  Toolkit* toolkit = Toolkit::Instance();
  if (!toolkit) throw std::logic_error("toolkit tweens need a running toolkit");
  return toolkit->tweens();
}

}  // namespace

// There is no default label, so a compiler that checks enum switches can point out a missing case.
// A value outside the enum falls through to Linear.
Ease ToEase(EaseType type) {
  switch (type) {
    case EaseType::Linear:
      return Ease::Linear;
    case EaseType::SineIn:
      return Ease::InSine;
    case EaseType::SineOut:
      return Ease::OutSine;
    case EaseType::SineInOut:
      return Ease::InOutSine;
    case EaseType::QuadIn:
      return Ease::InQuad;
    case EaseType::QuadOut:
      return Ease::OutQuad;
    case EaseType::QuadInOut:
      return Ease::InOutQuad;
    case EaseType::CubicIn:
      return Ease::InCubic;
    case EaseType::CubicOut:
      return Ease::OutCubic;
    case EaseType::CubicInOut:
      return Ease::InOutCubic;
    case EaseType::QuartIn:
      return Ease::InQuart;
    case EaseType::QuartOut:
      return Ease::OutQuart;
    case EaseType::QuartInOut:
      return Ease::InOutQuart;
    case EaseType::QuintIn:
      return Ease::InQuint;
    case EaseType::QuintOut:
      return Ease::OutQuint;
    case EaseType::QuintInOut:
      return Ease::InOutQuint;
    case EaseType::ExpoIn:
      return Ease::InExpo;
    case EaseType::ExpoOut:
      return Ease::OutExpo;
    case EaseType::ExpoInOut:
      return Ease::InOutExpo;
    case EaseType::CircIn:
      return Ease::InCirc;
    case EaseType::CircOut:
      return Ease::OutCirc;
    case EaseType::CircInOut:
      return Ease::InOutCirc;
    case EaseType::ElasticIn:
      return Ease::InElastic;
    case EaseType::ElasticOut:
      return Ease::OutElastic;
    case EaseType::ElasticInOut:
      return Ease::InOutElastic;
    case EaseType::BackIn:
      return Ease::InBack;
    case EaseType::BackOut:
      return Ease::OutBack;
    case EaseType::BackInOut:
      return Ease::InOutBack;
    case EaseType::BounceIn:
      return Ease::InBounce;
    case EaseType::BounceOut:
      return Ease::OutBounce;
    case EaseType::BounceInOut:
      return Ease::InOutBounce;
  }
  return Ease::Linear;
}

GTweener& GTweener::SetEase(EaseType ease) {
  handle_.SetEase(ToEase(ease));
  return *this;
}

GTweener& GTweener::SetDelay(float seconds) {
  handle_.SetDelay(seconds);
  return *this;
}

// Clears the object and property too, so a tween given a plain target stops driving the property
// it had before.
GTweener& GTweener::SetTarget(const void* target) {
  target_ = target;
  object_.Reset();
  prop_ = TweenPropType::None;
  handle_.SetTarget(target);
  return *this;
}

GTweener& GTweener::SetTarget(GObject* target, TweenPropType prop) {
  // Must come first, because it resets object_ and prop_, which are set just after.
  SetTarget(static_cast<const void*>(target));
  object_ = target;
  prop_ = prop;
  return *this;
}

// One update callback is held at a time; setting another replaces it.
GTweener& GTweener::OnUpdate(GTweenCallback1 callback) {
  onUpdate_ = std::move(callback);
  return *this;
}

GTweener& GTweener::OnUpdate(GTweenCallback callback) {
  auto fn = callback.function();
  // Adapts a callback without arguments to the stored type. The wrapper takes over the original's
  // id and source, so it keeps the same identity; an empty function does nothing.
  onUpdate_ = GTweenCallback1(
      [fn](const GTweenerPtr&) {
        if (fn) fn();
      },
      callback.id(), callback.source());
  return *this;
}

GTweener& GTweener::OnComplete(GTweenCallback1 callback) {
  onComplete_ = std::move(callback);
  return *this;
}

GTweener& GTweener::OnComplete(GTweenCallback callback) {
  auto fn = callback.function();
  onComplete_ = GTweenCallback1(
      [fn](const GTweenerPtr&) {
        if (fn) fn();
      },
      callback.id(), callback.source());
  return *this;
}

void GTweener::Step(float value) {
  // Stored before anything else, so the update callback reads the current value from the tweener.
  value_ = value;
  if (prop_ != TweenPropType::None) {
    GObject* object = object_.Get();
    // The object is gone: the tween ends itself and the update callback is not run for this step.
    if (!object) {
      handle_.Kill();
      return;
    }
    // Applied before the update callback, which therefore sees the object already changed.
    GTween::ApplyProp(*object, prop_, value);
  }
  if (onUpdate_) onUpdate_(shared_from_this());
}

void GTweener::Completed() {
  if (!onComplete_) return;
  // Holding it in a local keeps it alive while it runs, even if it sets a new completion callback
  // on this tweener.
  auto callback = std::move(onComplete_);  // runs once, and may start a new tween
  callback(shared_from_this());
}

GTweenerPtr GTween::To(float start, float end, float duration) {
  auto tweener = std::make_shared<GTweener>();
  tweener->start_ = start, tweener->end_ = end, tweener->value_ = start;
  tweener->duration_ = duration;
  // The tween manager holds the tweener for as long as the tween runs.
  std::weak_ptr<GTweener> weak = tweener;
  // The step callback's strong reference keeps the tweener alive when the caller drops the
  // returned pointer.
  tweener->handle_ =
      Tweens().Value(start, end, duration, [keep = tweener](float v) { keep->Step(v); });
  // OutQuad is only the starting ease; SetEase on the result replaces it. Completion holds a weak
  // reference, since the step callback already owns the tweener, and does nothing if that is gone.
  tweener->handle_.SetEase(Ease::OutQuad).SetUpdate(true).OnComplete([weak] {
    if (auto t = weak.lock()) t->Completed();
  });
  return tweener;
}

// A tween of no duration used as a timer: set OnComplete on the result to run something after the
// delay. SetDelay returns a reference, so shared_from_this turns it back into an owning pointer.
GTweenerPtr GTween::DelayedCall(float delay) {
  return To(0, 1, 0)->SetDelay(delay).shared_from_this();
}

// Returns 0 without a toolkit, so GProgressBar::SetValue works there, whereas To throws.
int GTween::Kill(const void* target, bool complete) {
  Toolkit* toolkit = Toolkit::Instance();
  return toolkit ? toolkit->tweens().Kill(target, complete) : 0;
}

bool GTween::IsTweening(const void* target) {
  Toolkit* toolkit = Toolkit::Instance();
  if (!toolkit) return false;
  return toolkit->tweens().IsTweening(target);
}

void GTween::ApplyProp(GObject& o, TweenPropType prop, float v) {
  switch (prop) {
    case TweenPropType::None:
      break;
    case TweenPropType::X:
      o.SetX(v);
      break;
    case TweenPropType::Y:
      o.SetY(v);
      break;
    case TweenPropType::Width:
      o.SetWidth(v);
      break;
    case TweenPropType::Height:
      o.SetHeight(v);
      break;
    case TweenPropType::ScaleX:
      // Scale is set for both axes at once, so the other axis is passed its current value.
      o.SetScale(v, o.scaleY());
      break;
    case TweenPropType::ScaleY:
      o.SetScale(o.scaleX(), v);
      break;
    case TweenPropType::Scale:
      o.SetScale(v, v);
      break;
    case TweenPropType::Rotation:
      o.SetRotation(v);
      break;
    case TweenPropType::Alpha:
      o.SetAlpha(v);
      break;
    case TweenPropType::Progress:
      // Calls Update rather than SetValue, which would kill the very tween that is driving the
      // bar. Objects that are not progress bars are left alone.
      if (auto* bar = dynamic_cast<GProgressBar*>(&o)) bar->Update(v);
      break;
  }
}

}  // namespace gh::ui
