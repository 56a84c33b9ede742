/*
 * Forwards a fish's events to its Lua peer and settles how the fish is ordered in depth, turned
 * and dressed with icons. FishScript calls these hooks through its delegate and they act back on
 * it through `script`, so SetScript has to come before them. The 2D and tilted variants run the
 * base OnSetUp first and then set the rotation, which replaces one the Lua handler chose.
 */
#include "fishing/fishes/fish_default.h"

#include <cstdint>

#include "fishing/fishes/fish_script.h"

#include "fishing/bullets/bullet_script.h"
#include "fishing/farm_factory.h"
#include "fishing/farms/farm_script.h"
#include "fishing/fishes/fish_panel.h"
#include "fishing/game_constants.h"
#include "fishing/game_object_mark.h"
#include "fishing/game_utils.h"
#include "platform/engine/world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "scripting/delegate_factory_registry.h"

namespace Game::Fishes {

void FishDefault::SetScript(InjectableScript* owner) {
  // The cast is unchecked: the owner has to be a FishScript.
  script = static_cast<FishScript*>(owner);
}

std::vector<std::string> FishDefault::LuaFunctionNames() const {
  return {"OnSetUp", "OnRemove", "OnHit", "OnLock", "OnUnlock", "OnDead"};
}

void FishDefault::SetZOrder(int zOrder) {
  gh::Vec3 p = script->transform().position();
  script->transform().SetPosition(
      {p.x, p.y, GameConstants::MaxZ - static_cast<float>(zOrder) / GameConstants::ZRate});
}

void FishDefault::SetIcon(const std::string&, const std::string&, int) {}

void FishDefault::OnSetUp() {
  script->CallLua("OnSetUp");
}
void FishDefault::OnRemove() {
  script->CallLua("OnRemove");
}
void FishDefault::OnLock() {
  script->CallLua("OnLock");
}
void FishDefault::OnUnlock(bool outofscreen) {
  script->CallLua("OnUnlock", outofscreen);
}
void FishDefault::OnHit(BulletScript* bullet) {
  script->CallLua("OnHit", bullet);
}
void FishDefault::OnDead() {
  script->CallLua("OnDead");
}

// The index advances even when the path is over: with three segments, index 2 becomes 3 and the
// result is false. FishScript takes an index at or past the count as finished.
bool FishDefault::NextPathIndex(const FishPathArray& paths, int& pathIndex) {
  pathIndex = pathIndex + 1;
  return pathIndex < static_cast<int>(paths.size());
}

void Fish2D::SetZOrder(int zOrder) {
  // Widened to 64 bits before the multiplication, so a large order reaches the clamp instead of
  // overflowing int.
  GameUtils::SetSpriteZOrder(script->transform(),
                             GameUtils::ClampZOrder(std::int64_t{zOrder} * 10));
}

void Fish2D::SetIcon(const std::string& childName, const std::string& prefabName, int zOrder) {
  gh::Transform* slot = script->transform().Find(childName);
  // Leaving before the model is created keeps one from being made with no slot to hold it.
  if (!slot) return;
  auto* panel = slot->gameObject().GetComponent<FishPanel>();
  if (!panel) return;
  auto* addition = slot->gameObject().GetComponent<ZOrderAddition>();
  gh::Transform& model = FarmFactory::CreateFishModel(prefabName);
  int fishLayer = GameConstants::FishLayer();
  GameUtils::ForEachInChildren<gh::SkinnedMeshRenderer>(
      model, true, [&](gh::SkinnedMeshRenderer& r) { r.gameObject().SetLayer(fishLayer); });
  // A slot without a ZOrderAddition draws its icon 5 above the given order.
  panel->SetIcon(
      model, GameUtils::ClampZOrder(std::int64_t{zOrder} + (addition ? addition->Addition : 5)));
}

void Fish2D::OnSetUp() {
  FishDefault::OnSetUp();
  if (gh::Camera* camera = FarmScript::SceneCamera(script->world()))
    script->transform().SetRotation(camera->transform().rotation());
}

void Fish3D45::OnSetUp() {
  FishDefault::OnSetUp();
  script->transform().SetRotation(gh::math::Euler(45, 0, 0));
}

void RegisterFishDelegates() {
  DelegateFactoryRegistry::Instance().Register<FishDefault>("Game.Fishes.FishDefault");
  DelegateFactoryRegistry::Instance().Register<Fish2D>("Game.Fishes.Fish2D");
  DelegateFactoryRegistry::Instance().Register<Fish3D45>("Game.Fishes.Fish3D45");
}

}  // namespace Game::Fishes
