#pragma once
// Everything the host registers with a new world and a new Lua state: the
// component classes templates may name, and the Lua bindings of every
// subsystem. Each subsystem adds its registration call here.
namespace gh {
class ComponentRegistry;
namespace lua {
class State;
}
}  // namespace gh

namespace Game {

void RegisterHostComponents(gh::ComponentRegistry& registry);
void BindHostLua(gh::lua::State& state);

}  // namespace Game
