/*
 * Connects a gun component to its delegate, which tells the Lua peer about setup, removal and
 * shots and computes the muzzle point. GunScript forwards enabling, disabling and shots, and does
 * nothing when it has no delegate. The delegate reaches the gun's position and its peer through
 * the pointer stored by SetScript, so that call has to come before the others.
 */
#include "fishing/guns/gun_script.h"

#include <algorithm>

#include "fishing/farms/farm_script.h"
#include "fishing/game_utils.h"
#include "scripting/delegate_factory_registry.h"

namespace Game {

gh::Vec2 GunScript::OnShootInternal(float rotation) {
  return delegate() ? delegate()->OnShoot(FireRadius, rotation) : gh::Vec2(0);
}

void GunScript::OnEnable() {
  if (delegate()) delegate()->OnSetUp();
}

void GunScript::OnDisable() {
  if (delegate()) delegate()->OnRemove();
}

namespace Guns {

void GunDefault::SetScript(InjectableScript* owner) {
  // The cast is unchecked, so the owner has to be a GunScript.
  script = static_cast<GunScript*>(owner);
}

std::vector<std::string> GunDefault::LuaFunctionNames() const {
  return {"OnSetUp", "OnRemove"};
}

void GunDefault::OnSetUp() {
  script->CallLua("OnSetUp");
}
void GunDefault::OnRemove() {
  script->CallLua("OnRemove");
}

gh::Vec2 GunDefault::OnShoot(float fireRadius, float rotation) {
  gh::Vec2 d = GameUtils::GetDirection(rotation);
  FarmScript* farm = FarmScript::Instance();
  // Without a farm the scale is 1. For a gun at (100, 40) with radius 30, world scale 2 and
  // rotation 90, r is 60 and the muzzle lies at about (100, 100).
  float r = (farm ? farm->WorldScale() : 1.0f) * fireRadius;
  gh::Vec3 p = script->transform().position();
  return {p.x + d.x * r, p.y + d.y * r};
}

std::vector<std::string> Gun2D::LuaFunctionNames() const {
  // Extends the base list, and the search keeps "OnShoot" from being listed twice should the base
  // ever name it.
  std::vector<std::string> names = GunDefault::LuaFunctionNames();
  if (std::find(names.begin(), names.end(), "OnShoot") == names.end()) names.push_back("OnShoot");
  return names;
}

gh::Vec2 Gun2D::OnShoot(float fireRadius, float rotation) {
  // The peer hears of the shot first; the muzzle point does not depend on what it returns.
  script->CallLua("OnShoot", rotation);
  return GunDefault::OnShoot(fireRadius, rotation);
}

void RegisterGunDelegates() {
  DelegateFactoryRegistry::Instance().Register<GunDefault>("Game.Guns.GunDefault");
  DelegateFactoryRegistry::Instance().Register<Gun2D>("Game.Guns.Gun2D");
}

}  // namespace Guns
}  // namespace Game
