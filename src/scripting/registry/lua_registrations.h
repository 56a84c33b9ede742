#pragma once
// The registration function of every Lua binding file, one per subsystem.
// LuaBinder::Bind calls them in module order; a new binding file adds its
// declaration here and its call there.
namespace gh::lua {
class Binder;
}

namespace Game {

void RegisterEventsLua(gh::lua::Binder& b);            // startup/lua_events.cpp
void RegisterInjectableScriptLua(gh::lua::Binder& b);  // scripting/lua_injectable_script.cpp
void RegisterDeviceLua(gh::lua::Binder& b);  // util/device_services.cpp: PlayerPrefsEncrypt, FeedbackHelper, AssetBundleCache

namespace Billiards {
void RegisterBilliardsGameLua(gh::lua::Binder& b);  // billiards/lua_billiards_game.cpp
}

}  // namespace Game
