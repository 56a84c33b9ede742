#pragma once
// The registration function of every Lua binding file, one per subsystem.
// LuaBinder::Bind calls them in module order; a new binding file adds its
// declaration here and its call there.
namespace gh::lua {
class Binder;
}

namespace gh {
void RegisterPhysics2DLua(lua::Binder& b);    // platform/physics2d/lua_physics2d.cpp
void RegisterApplicationLua(lua::Binder& b);  // platform/engine/lua_application.cpp
void RegisterSceneLua(lua::Binder& b);        // platform/engine/lua_scene.cpp
void RegisterRandomLua(lua::Binder& b);       // platform/engine/lua_random.cpp
void RegisterEngineTypesLua(lua::Binder& b);  // platform/engine/lua_engine_types.cpp
void RegisterRenderLua(lua::Binder& b);       // platform/render/lua_render.cpp
void RegisterResourcesLua(lua::Binder& b);    // platform/resources/lua_resources.cpp
void RegisterTweenLua(lua::Binder& b);        // platform/tween/lua_tween.cpp
void RegisterSystemLua(lua::Binder& b);       // platform/system/lua_system.cpp
void RegisterRoutineLua(lua::Binder& b);      // platform/engine/lua_routine.cpp
void RegisterUIModuleLua(lua::Binder& b);     // platform/framework/lua_ui_module.cpp
namespace ui {
void RegisterUILua(lua::Binder& b);  // platform/ui/lua_ui.cpp
}
}  // namespace gh

namespace Game {

void RegisterEventsLua(gh::lua::Binder& b);            // startup/lua_events.cpp
void RegisterInjectableScriptLua(gh::lua::Binder& b);  // scripting/lua_injectable_script.cpp
void RegisterGameSocketLua(gh::lua::Binder& b);        // net/socket/lua_game_socket.cpp
void RegisterHttpLua(
    gh::lua::Binder& b);  // net/http/lua_http.cpp: HttpSetting, HttpErrorCode, GameHttpLua
void RegisterSoundManagerLua(gh::lua::Binder& b);        // audio/lua_sound_manager.cpp
void RegisterClickEventLua(gh::lua::Binder& b);          // effects/lua_click_event.cpp
void RegisterClickEventDelegateLua(gh::lua::Binder& b);  // effects/lua_click_event.cpp
void RegisterFishingLua(gh::lua::Binder& b);             // fishing/lua_fishing.cpp
void RegisterDeviceLua(gh::lua::Binder& b);  // util/device_services.cpp: PlayerPrefsEncrypt,
                                             // FeedbackHelper, AssetBundleCache
void RegisterChoosePhotoCallbackLua(gh::lua::Binder& b);  // util/lua_feedback_helper.cpp
void RegisterUtilsLua(gh::lua::Binder& b);                // util/lua_utils.cpp: Utils, FileDownload
void RegisterPokerUtilsLua(gh::lua::Binder& b);           // ui/lua_poker_utils.cpp
void RegisterFruitMachineHelperLua(gh::lua::Binder& b);   // ui/lua_fruit_machine_helper.cpp
void RegisterLuaHelperLua(gh::lua::Binder& b);            // scripting/registry/lua_lua_helper.cpp
void RegisterCustomTextLua(gh::lua::Binder& b);           // ui/lua_custom_text.cpp
void RegisterUIWindowsLua(gh::lua::Binder& b);            // ui/lua_ui_windows.cpp: UIToast

namespace Billiards {
void RegisterBilliardsGameLua(gh::lua::Binder& b);  // billiards/lua_billiards_game.cpp
}

}  // namespace Game
