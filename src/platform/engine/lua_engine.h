#pragma once
// The engine module "Engine" for scripts, in these binding files:
//   lua_application.cpp   Application, Time, Screen, Debug
//   lua_scene.cpp         GameObject, Component, Behaviour, Transform, Space
//   lua_engine_types.cpp  Rect, RectOffset, LogType, AsyncOperation, SystemInfo,
//                         SystemLanguage, RuntimePlatform, TrackedReference,
//                         Animation (clips and their states), Animator
//                         (and System.IAsyncResult)
//   lua_routine.cpp       Routine (script routines and their waits)
// Both find the scene of their state through the registry slot
// "gamehost.world" (set by the Lua-state plug-in before it binds), read
// when the classes are registered.
struct lua_State;

namespace gh {

class World;
class PluginFramework;
namespace lua {
class Binder;
}

void RegisterApplicationLua(lua::Binder& b);
void RegisterSceneLua(lua::Binder& b);
void RegisterEngineTypesLua(lua::Binder& b);
void RegisterRoutineLua(lua::Binder& b);

// The plug-in framework of the state ("gamehost.framework"), or null.
PluginFramework* LuaFramework(lua_State* L);
// The world of the state, or null when it has none.
World* LuaWorld(lua_State* L);
// The world, or std::runtime_error("this Lua state has no world").
World& NeedWorld(World* world);

}  // namespace gh
