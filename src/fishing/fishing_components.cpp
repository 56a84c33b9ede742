/*
 * Makes the fish scene's components known to the component registry, each under the name a
 * template uses, with pointers to the members a template may fill in. The delegate implementations
 * are registered first, then the component types. The two meet in the DelegateTypeName field: a
 * template stores a name there, and that name picks one of the registered implementations.
 */
#include "fishing/fishing_components.h"

#include "effects/move_object.h"
#include "effects/shadow_render.h"
#include "fishing/bullets/bullet_script.h"
#include "fishing/farms/farm_script.h"
#include "fishing/fishes/fish_panel.h"
#include "fishing/fishes/fish_script.h"
#include "fishing/game_object_mark.h"
#include "fishing/guns/gun_script.h"
#include "platform/engine/component_registry.h"
#include "platform/physics2d/collider2d.h"
#include "platform/render/camera.h"

namespace Game {

namespace {

// The implementation class a template names, a field of the injectable base.
template <class T>
std::string T::*DelegateName() {
  // A pointer to an inherited member carries the base class in its type. The cast turns it into a
  // member pointer of T itself, so it has the same form as the fields T declares, such as
  // &FarmScript::MainCamera.
  return static_cast<std::string T::*>(&T::DelegateTypeName);
}

}  // namespace

void RegisterFishingComponents(gh::ComponentRegistry& registry) {
  Fishes::RegisterFishDelegates();
  Farms::RegisterFarmDelegates();
  Bullets::RegisterBulletDelegates();
  Guns::RegisterGunDelegates();

  registry.Register<FarmScript>("FarmScript")
      .Field("DelegateTypeName", DelegateName<FarmScript>())
      .Field("MainCamera", &FarmScript::MainCamera)
      .Field("BoundsUp", &FarmScript::BoundsUp)
      .Field("BoundsDown", &FarmScript::BoundsDown)
      .Field("BoundsLeft", &FarmScript::BoundsLeft)
      .Field("BoundsRight", &FarmScript::BoundsRight)
      .Field("FishParent", &FarmScript::FishParent)
      .Field("BulletParent", &FarmScript::BulletParent)
      .Field("EffectParent", &FarmScript::EffectParent)
      .Field("SeatParent", &FarmScript::SeatParent)
      .Field("Platform", &FarmScript::Platform)
      .Field("Bottom", &FarmScript::Bottom)
      .Field("Box", &FarmScript::Box)
      .Field("Wave", &FarmScript::Wave)
      .Field("ShadowRender", &FarmScript::ShadowRender);
  // The implementation name is the only template field of a fish. Its path, times and depth are
  // set through methods once it exists.
  registry.Register<FishScript>("FishScript").Field("DelegateTypeName", DelegateName<FishScript>());
  registry.Register<BulletScript>("BulletScript")
      .Field("DelegateTypeName", DelegateName<BulletScript>());
  registry.Register<GunScript>("GunScript")
      .Field("DelegateTypeName", DelegateName<GunScript>())
      .Field("FireRadius", &GunScript::FireRadius)
      .Field("Animation", &GunScript::Animation);
  registry.Register<FishPanel>("FishPanel")
      .Field("WidthPixel", &FishPanel::WidthPixel)
      .Field("HeightPixel", &FishPanel::HeightPixel)
      .Field("EnableEnlarge", &FishPanel::EnableEnlarge)
      .Field("PixelRate", &FishPanel::PixelRate);
  // Registered without fields, so a template can add this component but sets nothing on it here.
  registry.Register<FishWrapHelper>("FishWrapHelper");
  registry.Register<GameObjectMark>("GameObjectMark").Field("MarkName", &GameObjectMark::MarkName);
  registry.Register<ZOrderAddition>("ZOrderAddition").Field("Addition", &ZOrderAddition::Addition);
}

}  // namespace Game
