#pragma once
// The framework's Lua-state plug-in, last in the start sequence: it creates
// the Lua state, lets the host bind its classes, starts the state (runs the
// patch's main.lua), raises "NOTIFY_ON_LUA_START" with the state and only
// then calls the scripts' main(). Disposing raises "NOTIFY_ON_LUA_STOP"
// before the state closes. Anything that keeps main() from running (a
// broken main.lua, a failing start handler, main() raising) fails the
// start-up; a main.lua without main() only warns.
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "platform/framework/plugin.h"

namespace gh {
namespace lua {
class State;
}

class LuaStatePlugin : public StartupPlugin {
 public:
  LuaStatePlugin();
  ~LuaStatePlugin() override;

  std::string Name() const override { return "LuaState"; }
  std::int32_t StartOrder() const override { return 1000000; }
  Routine StartPlugin() override;
  void DisposePlugin(bool isAppQuit) override;
  void OnDestroy() override;

  // Null before the start routine and after disposal.
  lua::State* state() const { return state_.get(); }

 private:
  void Stop();
  void FailStart(const std::string& what, std::string_view error);
  std::unique_ptr<lua::State> state_;
};

}  // namespace gh
