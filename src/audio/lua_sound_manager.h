#pragma once
// Binds Game.SoundManager into a Lua state (see lua_sound_manager.cpp).
namespace gh::lua {
class Binder;
}

namespace Game {

void RegisterSoundManagerLua(gh::lua::Binder& b);

}  // namespace Game
