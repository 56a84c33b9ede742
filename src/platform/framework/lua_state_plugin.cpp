#include "platform/framework/lua_state_plugin.h"

#include <filesystem>

#include "platform/engine/world.h"
#include "platform/framework/patch_update_plugin.h"
#include "platform/framework/plugin_framework.h"
#include "platform/log/log_text.h"
#include "platform/lua/globals.h"
#include "platform/lua/state.h"

namespace gh {
namespace {

std::string_view FirstLine(std::string_view text) {
  return text.substr(0, text.find('\n'));
}

}  // namespace

LuaStatePlugin::LuaStatePlugin() = default;
LuaStatePlugin::~LuaStatePlugin() = default;

void LuaStatePlugin::FailStart(const std::string& what, std::string_view error) {
  // The log gets the whole error with its traceback, the caller one line.
  framework().Fail(what + ": " + CutForLog(FirstLine(error), 512),
                   what + ": " + std::string(error));
}

Routine LuaStatePlugin::StartPlugin() {
  const auto& settings = framework().settings();
  std::filesystem::path dir = settings.patchDirectory;
  // An installed update runs over the bundled patch: its main.lua, modules
  // and templates first, the bundle for everything it does not carry.
  std::filesystem::path installed;
  if (const auto* update = framework().Find<PatchUpdatePlugin>()) installed = update->InstalledDirectory();
  std::error_code ec;
  std::filesystem::path mainFile = dir / "main.lua";
  if (!installed.empty() && std::filesystem::is_regular_file(installed / "main.lua", ec))
    mainFile = installed / "main.lua";
  if (!installed.empty()) {
    try {
      world().templates().LoadDirectory(installed / "templates");
    } catch (const std::exception& e) {
      framework().Fail(std::string("cannot load the installed patch's templates: ") + e.what());
      co_return;
    }
  }
  state_ = std::make_unique<lua::State>();
  state_->AddPackagePath(dir.string());
  if (!installed.empty()) state_->AddPackagePath(installed.string());  // searched first
  // Bindings find the world and the framework of their state here.
  lua_pushlightuserdata(state_->L(), &world());
  lua_setfield(state_->L(), LUA_REGISTRYINDEX, "gamehost.world");
  lua_pushlightuserdata(state_->L(), &framework());
  lua_setfield(state_->L(), LUA_REGISTRYINDEX, "gamehost.framework");
  if (settings.bindLua) settings.bindLua(*state_);

  std::string error;
  if (!state_->DoFile(mainFile.string(), error)) {
    FailStart("cannot start " + mainFile.string(), error);
    co_return;
  }
  // The handlers are host code; one that fails leaves the scripts without
  // what they expect, so main() does not run.
  try {
    framework().Dispatch(FrameworkEvents::LuaStart, std::any(state_.get()), Name());
  } catch (const std::exception& e) {
    FailStart("a handler of " + std::string(FrameworkEvents::LuaStart) + " failed", e.what());
    co_return;
  } catch (...) {  // a Lua error raised outside any protected call
    FailStart("a handler of " + std::string(FrameworkEvents::LuaStart) + " failed", "Lua error");
    co_return;
  }

  lua_State* L = state_->L();
  lua::GetGlobalRaw(L, "main");
  int type = lua_type(L, -1);
  lua_pop(L, 1);
  if (type == LUA_TNIL) {
    framework().logger().Warning("{0} defines no main()", mainFile.string());
  } else if (type != LUA_TFUNCTION) {
    FailStart("cannot start " + mainFile.string(),
              std::string("main is a ") + lua_typename(L, type) + ", not a function");
    co_return;
  } else if (!state_->CallGlobal("main", error)) {
    FailStart("main() failed", error);
    co_return;
  }
  IsRunning = true;
}

void LuaStatePlugin::Stop() {
  if (!state_) return;
  if (attached()) framework().Dispatch(FrameworkEvents::LuaStop, std::any(state_.get()), Name());
  state_.reset();
}

void LuaStatePlugin::DisposePlugin(bool isAppQuit) {
  StartupPlugin::DisposePlugin(isAppQuit);
  Stop();
}

void LuaStatePlugin::OnDestroy() {
  Stop();
  StartupPlugin::OnDestroy();
}

}  // namespace gh
