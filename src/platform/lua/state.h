#pragma once
// RAII owner of one Lua state with the standard libraries open (and `bit`,
// which LuaJIT has built in and the reference interpreter gets from BitOp),
// plus the binding layer's context of that state.
//
// Closing order: the close hooks run while Lua still works (bindings drop
// their host-side listeners there), then the state token turns dead, then
// lua_close runs the finalizers. Reference handles that outlive the state
// see the dead token and forget their reference without touching Lua.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/lua/call_watch.h"
#include "platform/lua/lua_api.h"

namespace gh::lua {

class Context;

// Shared by the state and every handle into it.
struct StateToken {
  bool alive = true;
  lua_State* L = nullptr;     // the main thread
  int traceback = LUA_NOREF;  // registry reference of the traceback handler
  std::uint64_t serial = 0;   // unique per state in this process
  Context* context = nullptr;
  int nesting = 0;  // entries into Lua from C in progress (platform/lua/nesting.h)
  CallWatch* watch = nullptr;  // set by a watchdog: the host's protected calls enter it
};

class State {
 public:
  State();
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  lua_State* L() const { return L_; }
  Context& context() const { return *context_; }
  std::uint64_t Serial() const { return token_->serial; }

  // Prepends `dir/?.lua;dir/?/init.lua` to package.path.
  void AddPackagePath(std::string_view dir);
  // Runs a file or a chunk in a protected call with a traceback; false and
  // the error text on failure.
  bool DoFile(const std::string& path, std::string& error);
  bool DoString(std::string_view chunk, std::string_view chunkName, std::string& error);
  // Runs a chunk; a failure is logged (logger "Lua") and answered false.
  bool DoString(std::string_view chunk, std::string_view chunkName = "chunk");
  // Calls the global function `name` with no arguments. Absent: false with an
  // empty error.
  bool CallGlobal(const std::string& name, std::string& error);

  // Dead once the state closes; handles that outlive the state check it.
  const std::shared_ptr<StateToken>& AliveToken() const { return token_; }

 private:
  bool ProtectedCall(int nargs, int nresults, std::string& error);
  lua_State* L_;
  std::shared_ptr<StateToken> token_;
  std::unique_ptr<Context> context_;
};

}  // namespace gh::lua
