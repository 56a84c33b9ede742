/*
 * Forwards a bullet's hooks by name to its Lua peer through the script. SetScript has to run
 * first, since the hooks work through script. A yes from the peer counts only when InvokeLua also
 * returns true, so a failed call means no hit and no removal.
 */
#include "fishing/bullets/bullet_default.h"

#include "fishing/bullets/bullet_script.h"
#include "fishing/fishes/fish_script.h"

#include "fishing/farms/farm_script.h"
#include "platform/engine/world.h"
#include "platform/render/camera.h"
#include "scripting/delegate_factory_registry.h"

namespace Game::Bullets {

namespace {

// Remove returns early if the bullet is no longer running by then.
gh::Routine RemoveNextFrame(BulletScript& bullet) {
  co_await gh::NextFrame{};
  bullet.Remove();
}

}  // namespace

void BulletDefault::SetScript(InjectableScript* owner) {
  // The cast does no check, so the owner must be a BulletScript.
  script = static_cast<BulletScript*>(owner);
}

// These must match the names passed to CallLua and InvokeLua below.
std::vector<std::string> BulletDefault::LuaFunctionNames() const {
  return {"OnSetUp", "OnRemove", "OnCollisionBound", "OnTriggerFish"};
}

void BulletDefault::OnSetUp() {
  script->CallLua("OnSetUp");
}
void BulletDefault::OnRemove() {
  script->CallLua("OnRemove");
}

void BulletDefault::OnCollisionBound(const std::string& boundName) {
  bool end = false;
  if (script->InvokeLua("OnCollisionBound", end, boundName) && end)
    script->StartRoutine(RemoveNextFrame(*script));  // not from inside the contact report
}

bool BulletDefault::OnTriggerFish(FishScript* fishScript) {
  bool hit = false;
  return script->InvokeLua("OnTriggerFish", hit, fishScript) && hit;
}

void Bullet2D::OnSetUp() {
  BulletDefault::OnSetUp();
  // Comes after the peer's hook, so the camera's rotation replaces one set there; without a scene
  // camera the rotation stays.
  if (gh::Camera* camera = FarmScript::SceneCamera(script->world()))
    script->transform().SetRotation(camera->transform().rotation());
}

void RegisterBulletDelegates() {
  DelegateFactoryRegistry::Instance().Register<BulletDefault>("Game.Bullets.BulletDefault");
  DelegateFactoryRegistry::Instance().Register<Bullet2D>("Game.Bullets.Bullet2D");
}

}  // namespace Game::Bullets
