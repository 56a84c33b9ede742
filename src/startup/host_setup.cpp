#include "startup/host_setup.h"

#include "platform/engine/component_registry.h"
#include "platform/lua/state.h"
#include "platform/render/render_components.h"
#include "startup/lua_engine.h"

namespace Game {

void RegisterHostComponents(gh::ComponentRegistry& registry) {
  gh::RegisterRenderComponents(registry);
}

void BindHostLua(gh::lua::State& state) { BindEngineLua(state); }

}  // namespace Game
