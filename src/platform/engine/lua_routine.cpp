// Lua binding of script routines (module "Engine"): a routine is a Lua
// function the engine resumes once per frame, or when what it waits for is
// over; its handle lets scripts and host code see it end.
//
// clang-format off
//   local r = Engine.Routine.Start(function(name)
//     Engine.Routine.WaitForFrames(2)          -- coroutine.yield() waits one frame
//     Engine.Routine.WaitForSeconds(0.5)       -- game time; WaitForRealSeconds: real time
//     Engine.Routine.WaitUntil(function() return ready end)
//     Engine.Routine.WaitFor(other)            -- until another routine has ended
//     print("hello " .. name)
//   end, "there")
//   print(r.isRunning); r:Stop()
// clang-format on
//
// The waits are Lua functions that yield to the engine, so they work only
// inside a function started by Engine.Routine.Start. A routine whose state
// has closed ends at its next step without touching Lua.
#include <stdexcept>
#include <string>

#include "platform/engine/lua_engine.h"
#include "platform/engine/script_routine.h"
#include "platform/engine/world.h"
#include "platform/lua/bind.h"

namespace gh {
namespace {

constexpr char kWaits[] = R"lua(
local R, yield = ...
local type, error, rawset = type, error, rawset
local function number(name, value, what)
  if type(value) ~= "number" or value ~= value then
    error("Engine.Routine." .. name .. " takes " .. what, 3)
  end
end
rawset(R, "WaitForFrames", function(n)
  if n == nil then n = 1 end
  number("WaitForFrames", n, "a number of frames")
  return yield("frames", n)
end)
rawset(R, "WaitForSeconds", function(s)
  number("WaitForSeconds", s, "a number of seconds")
  return yield("seconds", s)
end)
rawset(R, "WaitForRealSeconds", function(s)
  number("WaitForRealSeconds", s, "a number of seconds")
  return yield("realseconds", s)
end)
rawset(R, "WaitFor", function(r)
  if type(r) ~= "userdata" then error("Engine.Routine.WaitFor takes a routine", 2) end
  return yield("routine", r)
end)
rawset(R, "WaitUntil", function(f)
  if type(f) ~= "function" then error("Engine.Routine.WaitUntil takes a function", 2) end
  while not f() do yield() end
end)
)lua";

void AddWaits(lua_State* L, int classTable) {
  if (luaL_loadbuffer(L, kWaits, sizeof kWaits - 1, "=Engine.Routine") != 0)
    throw std::logic_error(lua_tostring(L, -1));
  lua_rawgeti(L, LUA_REGISTRYINDEX, classTable);
  lua_getglobal(L, "coroutine");
  lua_getfield(L, -1, "yield");
  lua_remove(L, -2);
  if (lua_pcall(L, 2, 0, 0) != 0) {
    std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "unknown error";
    lua_pop(L, 1);
    throw std::logic_error("Engine.Routine waits: " + error);
  }
}

}  // namespace

void RegisterRoutineLua(lua::Binder& b) {
  World* w = LuaWorld(b.L());
  lua::Context* context = &b.context();
  auto routine = b.Module("Engine").Class<ScriptRoutine>("Routine");
  routine.Property("isRunning", &ScriptRoutine::IsRunning)
      .Function("Stop", &ScriptRoutine::Stop)
      // Start(f, ...): f(...) as a routine; it runs at once up to its first wait.
      .Function("Start", [w, context](lua_State* L) -> int {
        if (lua_type(L, 1) != LUA_TFUNCTION) throw lua::InvalidArguments();
        lua::Push(L, ScriptRoutine::Start(NeedWorld(w), L, 1, lua_gettop(L) - 1, context));
        return 1;
      });
  AddWaits(b.L(), routine.info().table);
}

}  // namespace gh
