#include "startup/game_plugin.h"

#include <sys/utsname.h>

#include "net/http/http_setting.h"
#include "net/socket/game_socket.h"
#include "platform/engine/world.h"
#include "platform/framework/plugin_framework.h"
#include "startup/events.h"

namespace Game {
namespace {

std::string OperatingSystem() {
  utsname name{};
  if (uname(&name) != 0) return "unknown";
  return std::string(name.sysname) + " " + name.release;
}

std::string DeviceModel() {
  utsname name{};
  if (uname(&name) != 0) return "unknown";
  return std::string(name.machine);
}

}  // namespace

void GamePlugin::Init(const gh::ConfigDataSet& config) {
  InitGameHttp(config.Value<std::string>("Game", "WebServerUrl", ""));
  GameSocket::StartSocket(world());
  Listen(gh::FrameworkEvents::LuaStop, [](const gh::EventContextPtr&) { Events::DispatchGlobalEvent("lua_stop"); });
}

void GamePlugin::InitGameHttp(std::string_view url) {
  const auto& app = world().application();
  HttpSetting::AddDefaultHeader("app_version", app.version);
  HttpSetting::AddDefaultHeader("sysV", OperatingSystem());
  HttpSetting::AddDefaultHeader("sysM", DeviceModel());
  HttpSetting::AddDefaultHeader("brand", app.platform);
  HttpSetting::AddDefaultHeader("os", "android");
  HttpSetting::SetDefaultRequestUrl(url);
}

gh::Routine GamePlugin::StartPlugin() {
  IsRunning = true;
  co_return;
}

void GamePlugin::OnDestroy() {
  Events::DispatchGlobalEvent("lua_stop");
  StartupPlugin::OnDestroy();
}

}  // namespace Game
