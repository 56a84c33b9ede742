#pragma once
// The bound on nested entries into Lua from C: host calls into Lua (hooks,
// callbacks, event listeners) and coroutine resumes. Each costs C stack that
// Lua's own limits do not see: a listener that raises its own event again,
// or a coroutine that resumes a new coroutine of itself, would otherwise
// recurse until the C stack overflows. Like Lua's own C-call limit, the
// bound is a count per state, and reaching it is a Lua error:
//   - a host call at the limit fails with "stack overflow (...)", caught and
//     logged like any error raised inside a hook or callback;
//   - coroutine.resume answers false, "C stack overflow", as Lua itself does,
//     and a function made by coroutine.wrap raises it.
#include "platform/lua/lua_api.h"
#include "platform/lua/state.h"

namespace gh::lua {

inline constexpr int kMaxNesting = 200;

// Counts one entry for the duration of a scope (also when a Lua error
// unwinds through it: both Lua flavours run C++ destructors then).
class NestingScope {
 public:
  explicit NestingScope(StateToken& token) : token_(token) { ++token_.nesting; }
  ~NestingScope() { --token_.nesting; }
  NestingScope(const NestingScope&) = delete;
  NestingScope& operator=(const NestingScope&) = delete;

  bool TooDeep() const { return token_.nesting > kMaxNesting; }

 private:
  StateToken& token_;
};

// A C function that raises the host-call overflow error: called in place of
// the function a call too deep would have run, so the error carries the
// usual traceback.
int RaiseNestingOverflow(lua_State* L);

// Replaces coroutine.resume and coroutine.wrap with counting forms.
void BoundCoroutineNesting(lua_State* L);

}  // namespace gh::lua
