/*
 * Ties component names and field names to the C++ types and their members. The strings are what
 * template data refers to, so a name changed here has to change there too. The shadow and uv
 * behaviours are added at the end through their own registration functions.
 */
#include "effects/small_behaviours.h"

#include "effects/animations.h"
#include "effects/click_event.h"
#include "effects/delay.h"
#include "effects/move_object.h"
#include "effects/shadow_render.h"
#include "effects/test_behaviours.h"
#include "effects/uv_animation.h"
#include "platform/engine/component_registry.h"

namespace Game {

namespace {

// Shared by MoveObject and WaveScript, so that a field added here reaches both.
template <class T>
void MoverFields(gh::ComponentType<T> type) {
  // For WaveScript, &T::Width is a pointer to a member of MoveObject, where the field is declared.
  // The cast makes it a pointer to a member of T, a conversion C++ allows from base to derived, so
  // Field gets the type being registered.
  type.Field("Width", static_cast<float T::*>(&T::Width))
      .Field("HideAfterMoveOver", static_cast<bool T::*>(&T::HideAfterMoveOver))
      .Field("StartPosition", static_cast<gh::Vec3 T::*>(&T::StartPosition))
      .Field("TargetPosition", static_cast<gh::Vec3 T::*>(&T::TargetPosition))
      .Field("Speed", static_cast<float T::*>(&T::Speed));
}

}  // namespace

void RegisterSmallBehaviours(gh::ComponentRegistry& registry) {
  registry.Register<ClickEvent>("ClickEvent")
      .Field("doubleClickTime", &ClickEvent::doubleClickTime)
      .Field("longPressTime", &ClickEvent::longPressTime);
  registry.Register<Delay>("Delay").Field("delayTime", &Delay::delayTime);
  MoverFields(registry.Register<MoveObject>("MoveObject"));
  // Held in a variable because CenterOffset belongs to WaveScript alone and is added after the
  // shared fields.
  auto wave = registry.Register<WaveScript>("WaveScript");
  MoverFields(wave);
  wave.Field("CenterOffset", &WaveScript::CenterOffset);
  registry.Register<RotateAnimation>("RotateAnimation")
      .Field("x", &RotateAnimation::x)
      .Field("y", &RotateAnimation::y)
      .Field("z", &RotateAnimation::z);
  registry.Register<PingPongScaleAnimation>("PingPongScaleAnimation")
      .Field("duration", &PingPongScaleAnimation::duration)
      .Field("x", &PingPongScaleAnimation::x)
      .Field("y", &PingPongScaleAnimation::y)
      .Field("z", &PingPongScaleAnimation::z)
      .Field("baseScale", &PingPongScaleAnimation::baseScale);
  registry.Register<KeepPositionY>("KeepPositionY").Field("keepY", &KeepPositionY::keepY);
  registry.Register<TestMono>("TestMono").Field("color", &TestMono::color);
  registry.Register<TestScript>("TestScript");
  RegisterShadowRender(registry);
  RegisterUvAnimation(registry);
}

}  // namespace Game
