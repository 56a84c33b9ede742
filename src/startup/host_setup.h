#pragma once
// Everything the host registers with a new world and a new Lua state: the
// component classes templates may name, and the Lua bindings of every
// subsystem. Each subsystem adds its registration call here.
#include <string>

namespace gh {
class ComponentRegistry;
namespace lua {
class State;
}
}  // namespace gh

namespace Game {

void RegisterHostComponents(gh::ComponentRegistry& registry);
void BindHostLua(gh::lua::State& state);

// The Lua API reference of a state bound as BindHostLua binds it (with a
// world of its own): what `gamehost api` prints as docs/lua-api.md.
std::string HostApiReference();

}  // namespace Game
