// Lua bindings of the running application, module "Engine": static classes
// whose fields are read live from the world of the state.
//
//   print(Engine.Application.platform, Engine.Application.version)
//   Engine.Application.Quit(0)
//   local t = Engine.Time.time             -- also deltaTime, unscaledTime, frameCount, ...
//   Engine.Time.timeScale = 0.5            -- the only writable field, 0 to 100
//   local w, h = Engine.Screen.width, Engine.Screen.height
//   Engine.Debug.Log("hello")              -- logger "Lua"; LogWarning, LogError
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/device/system_info.h"
#include "platform/engine/lua_engine.h"
#include "platform/engine/world.h"
#include "platform/framework/plugin_framework.h"
#include "platform/log/logger.h"
#include "platform/lua/bind.h"
#include "platform/lua/globals.h"

namespace gh {
namespace {

// Any Lua value as text, as tostring gives it.
std::string ToText(lua_State* L, int index) {
  // Raises a Lua error when the argument is absent; an explicit nil passes and is converted like
  // other values.
  luaL_checkany(L, index);
  lua::GetGlobalRaw(L, "tostring");
  lua_pushvalue(L, index);
  lua_call(L, 1, 1);
  size_t n = 0;
  const char* s = lua_tolstring(L, -1, &n);
  // The text is copied before the pop, since Lua may free the string once it leaves the stack.
  // Passing the length keeps embedded zero bytes.
  std::string text = s ? std::string(s, n) : std::string();
  lua_pop(L, 1);
  return text;
}

template <LogLevel Level>
int LogToLua(lua_State* L) {
  // The script's text goes in as an argument and not as the format, so braces in it are not read
  // as placeholders. Only the first Lua argument is logged.
  Logger("Lua").Log(Level, "{0}", ToText(L, 1));
  return 0;
}

void SetTimeScale(World& world, double scale) {
  // NaN would pass both range comparisons, so finiteness is tested separately. The checks run on
  // the double, before it is narrowed to float.
  if (!std::isfinite(scale) || scale < 0 || scale > Time::kMaxTimeScale)
    throw std::invalid_argument("Engine.Time.timeScale must be a number from 0 to 100");
  world.SetTimeScale(static_cast<float>(scale));
}

// A process exit code is one byte; a code outside it would wrap (256 to a
// success), so it becomes the general failure 1.
int ExitCode(std::optional<double> code) {
  // Quit without a code counts as success.
  if (!code) return 0;
  double value = *code;
  // The range is checked before the cast, which would be undefined for a double too large for int.
  // So 3 gives 3, while 2.5, -1 and 256 all go on to the warning and give 1.
  if (std::isfinite(value) && value >= 0 && value <= 255 && value == std::floor(value))
    return static_cast<int>(value);
  Logger("Game").Warning(
      "Engine.Application.Quit({0}): exit codes are whole numbers from 0 to 255; quitting with 1",
      value);
  return 1;
}

}  // namespace

PluginFramework* LuaFramework(lua_State* L) {
  // An unset slot reads as nil, for which lua_touserdata gives null. The pop leaves the stack as
  // it was found.
  lua_getfield(L, LUA_REGISTRYINDEX, "gamehost.framework");
  auto* framework = static_cast<PluginFramework*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return framework;
}

World* LuaWorld(lua_State* L) {
  // The slot must hold a pointer stored as World*, because the cast from void* checks nothing.
  lua_getfield(L, LUA_REGISTRYINDEX, "gamehost.world");
  auto* world = static_cast<World*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return world;
}

World& NeedWorld(World* world) {
  if (!world) throw std::runtime_error("this Lua state has no world");
  return *world;
}

void RegisterApplicationLua(lua::Binder& b) {
  // Both pointers are read once and captured by the bindings below, so changing the registry slots
  // later has no effect on them. The world must outlive the use of these functions by scripts.
  World* w = LuaWorld(b.L());
  PluginFramework* framework = LuaFramework(b.L());
  // The null check runs at each access and not here, so a state without a world can still register
  // the module and fails only when a script uses a binding that needs the world.
  auto app = [w]() -> Application& { return NeedWorld(w).application(); };
  auto time = [w]() -> const Time& { return NeedWorld(w).time(); };
  lua::ModuleBuilder engine = b.Module("Engine");

  engine.StaticClass("Application")
      .Function("Quit", [app](std::optional<double> code) { app().Quit(ExitCode(code)); })
      .StaticProperty("platform", [app] { return app().platform; })
      .StaticProperty("runtimePlatform",
                      [app] { return SystemInfo::PlatformNamed(app().platform); })
      .StaticProperty("systemLanguage", [] { return SystemInfo::language(); })
      .StaticProperty("version", [app] { return app().version; })
      .StaticProperty("targetFrameRate", [app] { return app().targetFrameRate; })
      .StaticProperty("persistentDataPath", [app] { return app().persistentDataPath; })
      .StaticProperty("patchDirectory", [framework]() -> std::optional<std::string> {
        // This property depends on the framework and not on the world; without a framework the
        // getter returns an empty optional instead of throwing.
        if (!framework) return std::nullopt;
        return framework->settings().patchDirectory;
      });

  // Both realtimeSinceStartup and unscaledTime return the same value. Only timeScale is given a
  // setter, which goes through the range check in SetTimeScale.
  engine.StaticClass("Time")
      .StaticProperty("time", [time] { return time().time; })
      .StaticProperty("deltaTime", [time] { return time().deltaTime; })
      .StaticProperty("unscaledTime", [time] { return time().unscaledTime; })
      .StaticProperty("realtimeSinceStartup", [time] { return time().unscaledTime; })
      .StaticProperty("unscaledDeltaTime", [time] { return time().unscaledDeltaTime; })
      .StaticProperty("frameCount", [time] { return time().frameCount; })
      .StaticProperty(
          "timeScale", [time] { return time().timeScale; },
          [w](double scale) { SetTimeScale(NeedWorld(w), scale); })
      .StaticProperty("fixedDeltaTime", [time] { return time().fixedDeltaTime; });

  engine.StaticClass("Screen")
      .StaticProperty("width", [app] { return app().screen.width; })
      .StaticProperty("height", [app] { return app().screen.height; })
      .StaticProperty("dpi", [app] { return app().screen.dpi; });

  // The level is a template argument because a plain Lua C function takes only the state; each
  // instance has its own level built in.
  engine.StaticClass("Debug")
      .Function("Log", &LogToLua<LogLevel::Info>)
      .Function("LogWarning", &LogToLua<LogLevel::Warning>)
      .Function("LogError", &LogToLua<LogLevel::Error>);
}

}  // namespace gh
