#pragma once
// The host's start-up plug-in "Game". At initialisation it configures the
// HTTP client (base URL from the configuration entry "Game", device headers)
// and starts the socket manager; it announces the end of the Lua state to the
// host as the global event "lua_stop" (on "NOTIFY_ON_LUA_STOP" and when the
// plug-in is destroyed), so injectable scripts release their hook functions
// while the state still exists.
#include <string_view>

#include "platform/framework/plugin.h"

namespace Game {

class GamePlugin : public gh::StartupPlugin {
 public:
  std::string Name() const override { return "Game"; }
  std::int32_t StartOrder() const override { return 0; }
  void Init(const gh::ConfigDataSet& config) override;
  gh::Routine StartPlugin() override;
  void OnDestroy() override;

  // Device headers (added, not replaced) and the default request URL.
  void InitGameHttp(std::string_view url);
};

}  // namespace Game
