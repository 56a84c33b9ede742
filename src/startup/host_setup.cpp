#include "startup/host_setup.h"

#include "billiards/billiards_game_components.h"
#include "effects/small_behaviours.h"
#include "fishing/fishing_components.h"
#include "platform/engine/component_registry.h"
#include "platform/lua/state.h"
#include "platform/physics2d/physics2d_components.h"
#include "platform/render/render_components.h"
#include "platform/render/sprite_renderer.h"
#include "startup/lua_engine.h"

namespace Game {

void RegisterHostComponents(gh::ComponentRegistry& registry) {
  gh::RegisterRenderComponents(registry);
  gh::RegisterSpriteRenderer(registry);
  gh::RegisterPhysics2DComponents(registry);
  RegisterSmallBehaviours(registry);
  RegisterFishingComponents(registry);
  Billiards::RegisterBilliardsGameComponents(registry);
}

void BindHostLua(gh::lua::State& state) { BindEngineLua(state); }

}  // namespace Game
