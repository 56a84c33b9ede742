#pragma once
// Lua bindings of the start-up classes. They are registered by BindHostLua
// (host_setup.cpp) after the binder's own, as the binder's library cannot
// depend on start-up.
namespace gh::lua {
class Binder;
}

namespace Game {

void RegisterGameLanguageLua(gh::lua::Binder& b);  // startup/lua_game_language.cpp

}  // namespace Game
