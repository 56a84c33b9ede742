/*
 * Gathers the registration calls that give a world its component classes and a Lua state its
 * bindings. HostApiReference uses the same BindHostLua on a private world and state, so the text
 * it renders follows the bindings the scripts get.
 */
#include "startup/host_setup.h"

#include "billiards/billiards_game_components.h"
#include "billiards/billiards_table_components.h"
#include "effects/small_behaviours.h"
#include "fishing/fishing_components.h"
#include "platform/audio/audio_components.h"
#include "platform/engine/animation.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/world.h"
#include "platform/lua/bind.h"
#include "platform/lua/state.h"
#include "platform/physics2d/physics2d_components.h"
#include "platform/physics3d/physics_components.h"
#include "platform/render/render_components.h"
#include "platform/render/sprite_renderer.h"
#include "scripting/registry/api_reference.h"
#include "scripting/registry/lua_binder.h"
#include "startup/lua_startup.h"
#include "startup/start_view.h"
#include "ui/ui_components.h"

namespace Game {

void RegisterHostComponents(gh::ComponentRegistry& registry) {
  gh::RegisterRenderComponents(registry);
  gh::RegisterAnimationComponents(registry);
  gh::RegisterSpriteRenderer(registry);
  gh::RegisterPhysics2DComponents(registry);
  gh::RegisterPhysicsComponents(registry);
  gh::RegisterAudioComponents(registry);
  RegisterSmallBehaviours(registry);
  RegisterFishingComponents(registry);
  RegisterUIComponents(registry);
  RegisterStartView(registry);
  Billiards::RegisterBilliardsTableComponents(registry);
  Billiards::RegisterBilliardsGameComponents(registry);
}

// The subsystem bindings and the game language functions go into the same state; the Binder is
// just a local helper around it.
void BindHostLua(gh::lua::State& state) {
  LuaBinder::Bind(state);
  gh::lua::Binder b(state);
  RegisterGameLanguageLua(b);
}

std::string HostApiReference() {
  // Declared before the state, so it is destroyed after it: the state's registry holds a bare
  // pointer to this world.
  gh::World world;
  gh::lua::State state;
  // The entry has to exist before anything is bound. BindEngineLua, for one, reads this key and
  // returns without binding when it finds no world there.
  lua_pushlightuserdata(state.L(), &world);
  lua_setfield(state.L(), LUA_REGISTRYINDEX, "gamehost.world");
  BindHostLua(state);
  return RenderApiReference(state.context());
}

}  // namespace Game
