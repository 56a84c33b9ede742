/*
 * TestMono applies its colour when it is enabled, so a later change of color needs another call to
 * Apply; TestScript logs through one logger shared by its instances.
 */
#include "effects/test_behaviours.h"

#include "platform/engine/game_object.h"
#include "platform/log/logger.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/sprite_renderer.h"

namespace Game {

void TestMono::Apply() {
  for (auto* r : gameObject().GetComponentsInChildren<gh::SpriteRenderer>(true))
    r->material()->SetColor(color);
  for (auto* r : gameObject().GetComponentsInChildren<gh::SkinnedMeshRenderer>(true))
    r->material()->SetColor(color);
}

void TestScript::Update() {
  static const gh::Logger log("Engine");
  log.Info("------------- debug --------------");
}

}  // namespace Game
