#include "platform/framework/lua_state_plugin.h"

#include <filesystem>

#include "platform/engine/world.h"
#include "platform/framework/patch_update_plugin.h"
#include "platform/framework/plugin_framework.h"
#include "platform/lua/state.h"

namespace gh {

LuaStatePlugin::LuaStatePlugin() = default;
LuaStatePlugin::~LuaStatePlugin() = default;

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
    framework().Fail("cannot start " + mainFile.string() + ": " + error);
    co_return;
  }
  framework().Dispatch(FrameworkEvents::LuaStart, std::any(state_.get()), Name());
  if (!state_->CallGlobal("main", error)) {
    if (!error.empty()) {
      framework().Fail("main() failed: " + error);
      co_return;
    }
    framework().logger().Warning("{0} defines no main()", mainFile.string());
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
