#pragma once
// RAII owner of one Lua state with the standard libraries open.
#include <memory>
#include <string>
#include <string_view>

#include "platform/lua/lua_api.h"

namespace gh::lua {

class State {
 public:
  State();
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  lua_State* L() const { return L_; }

  // Prepends `dir/?.lua;dir/?/init.lua` to package.path.
  void AddPackagePath(std::string_view dir);
  // Runs a file or a chunk in a protected call with a traceback; false and
  // the error text on failure.
  bool DoFile(const std::string& path, std::string& error);
  bool DoString(std::string_view chunk, std::string_view chunkName, std::string& error);
  // Calls the global function `name` with no arguments. Absent: false with an
  // empty error.
  bool CallGlobal(const std::string& name, std::string& error);

  // Becomes false when the state closes; handles that outlive the state check it.
  const std::shared_ptr<bool>& AliveToken() const { return alive_; }

 private:
  bool ProtectedCall(int nargs, int nresults, std::string& error);
  lua_State* L_;
  std::shared_ptr<bool> alive_;
};

}  // namespace gh::lua
