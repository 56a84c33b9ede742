/*
 * Gives scripts a global table Engine with the members Application and Time. Their values are not
 * copied in: an __index function reads the world at the moment of access, so scripts see current
 * numbers. The world comes from the registry entry "gamehost.world", which must be set before
 * BindEngineLua runs. Lua holds it as a light userdata and does not own it, so it must outlive the
 * use of these functions.
 */
#include "startup/lua_engine.h"

#include "platform/engine/world.h"
#include "platform/framework/plugin_framework.h"
#include "platform/lua/state.h"

namespace Game {
namespace {

// The world travels as an upvalue of each function.
gh::World& WorldOf(lua_State* L) { return *static_cast<gh::World*>(lua_touserdata(L, lua_upvalueindex(1))); }

int ApplicationQuit(lua_State* L) {
  // A missing or nil argument gives exit code 0; a value that is not an integer raises a Lua
  // error.
  int code = static_cast<int>(luaL_optinteger(L, 1, 0));
  WorldOf(L).application().Quit(code);
  return 0;
}

int TimeIndex(lua_State* L) {
  const gh::Time& time = WorldOf(L).time();
  // Lua passes the table as argument 1 and the key as argument 2. The view stays valid because the
  // string remains on the stack during the call.
  std::string_view key = luaL_checkstring(L, 2);
  if (key == "time") lua_pushnumber(L, time.time);
  else if (key == "deltaTime") lua_pushnumber(L, time.deltaTime);
  else if (key == "unscaledTime" || key == "realtimeSinceStartup") lua_pushnumber(L, time.unscaledTime);
  else if (key == "unscaledDeltaTime") lua_pushnumber(L, time.unscaledDeltaTime);
  else if (key == "frameCount") lua_pushinteger(L, static_cast<lua_Integer>(time.frameCount));
  else if (key == "timeScale") lua_pushnumber(L, time.timeScale);
  else if (key == "fixedDeltaTime") lua_pushnumber(L, time.fixedDeltaTime);
  else lua_pushnil(L);
  // Each branch above pushes exactly one value, nil for an unknown key, which this count relies
  // on.
  return 1;
}

int ApplicationIndex(lua_State* L) {
  const gh::Application& app = WorldOf(L).application();
  std::string_view key = luaL_checkstring(L, 2);
  if (key == "targetFrameRate") lua_pushinteger(L, app.targetFrameRate);
  else if (key == "version") lua_pushlstring(L, app.version.data(), app.version.size());
  else if (key == "platform") lua_pushlstring(L, app.platform.data(), app.platform.size());
  else if (key == "persistentDataPath")
    lua_pushlstring(L, app.persistentDataPath.data(), app.persistentDataPath.size());
  else if (key == "patchDirectory") {
    // The patch directory belongs to the framework, not the world, so it is found through the
    // registry. Without a framework the script reads nil.
    lua_getfield(L, LUA_REGISTRYINDEX, "gamehost.framework");
    auto* framework = static_cast<gh::PluginFramework*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!framework) return lua_pushnil(L), 1;
    const std::string& dir = framework->settings().patchDirectory;
    lua_pushlstring(L, dir.data(), dir.size());
  } else lua_pushnil(L);
  return 1;
}

void PushIndexedTable(lua_State* L, gh::World& world, lua_CFunction index) {
  // The first table is the one scripts see, the second its metatable. The closure takes the world
  // pointer off the stack, and the last two calls remove the closure and the metatable, leaving
  // the first table on top for the caller.
  lua_newtable(L);
  lua_newtable(L);
  lua_pushlightuserdata(L, &world);
  lua_pushcclosure(L, index, 1);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
}

}  // namespace

void BindEngineLua(gh::lua::State& state) {
  lua_State* L = state.L();
  auto* world = static_cast<gh::World*>(nullptr);
  lua_getfield(L, LUA_REGISTRYINDEX, "gamehost.world");
  world = static_cast<gh::World*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  // An absent registry entry reads as null, and the global Engine is then not defined at all.
  if (!world) return;

  lua_newtable(L);  // Engine
  PushIndexedTable(L, *world, ApplicationIndex);
  lua_pushlightuserdata(L, world);
  lua_pushcclosure(L, ApplicationQuit, 1);
  // Quit is a real field of the Application table, so a lookup finds it directly and __index is
  // not consulted.
  lua_setfield(L, -2, "Quit");
  lua_setfield(L, -2, "Application");
  PushIndexedTable(L, *world, TimeIndex);
  lua_setfield(L, -2, "Time");
  // Takes the finished table off the stack, leaving it as it was on entry.
  lua_setglobal(L, "Engine");
}

}  // namespace Game
