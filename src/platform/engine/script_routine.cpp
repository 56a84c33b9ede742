/*
 * Drives a Lua coroutine from a host routine. Start puts the function and its arguments onto a new
 * Lua thread and starts Run, which alternates between two steps: Resume runs the script up to its
 * next yield and translates the yielded values into a Wait, and Run then awaits the matching
 * engine wait. A Wait of kind Done, which also stands for an error or a closed state, ends the
 * loop.
 */
#include "platform/engine/script_routine.h"

#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/world.h"
#include "platform/lua/call_watch.h"
#include "platform/lua/nesting.h"
#include "platform/lua/object.h"

namespace gh {

struct ScriptRoutine::Wait {
  enum Kind { Done, Frames, GameSeconds, RealSeconds, Routine };
  Kind kind = Done;
  double value = 0;
  std::shared_ptr<ScriptRoutine> other;
};

std::shared_ptr<ScriptRoutine> ScriptRoutine::Start(World& world, lua_State* L, int index,
                                                    int nargs, const void* owner) {
  index = lua::AbsIndex(L, index);
  if (lua_type(L, index) != LUA_TFUNCTION) throw std::invalid_argument("a routine runs a function");
  auto self = std::make_shared<ScriptRoutine>(Key{}, world);
  if (!lua_checkstack(L, nargs + 2)) throw std::runtime_error("Lua stack overflow");
  lua_State* co = lua_newthread(L);
  // Anchored before the pop: without a reference the new thread could be garbage collected.
  self->thread_ = lua::ValueRef::FromStack(L, -1);
  self->co_ = co;
  lua_pop(L, 1);
  if (!lua_checkstack(co, nargs + 1)) throw std::runtime_error("Lua stack overflow");
  for (int i = 0; i <= nargs; ++i) lua_pushvalue(L, index + i);
  lua_xmove(L, co, nargs + 1);
  // If the function ends in its first step, the handle stays invalid and IsRunning answers false.
  self->handle_ = world.routines().Start(Run(self, nargs), owner);
  return self;
}

bool ScriptRoutine::IsRunning() const {
  return world_.routines().IsRunning(handle_);
}

bool ScriptRoutine::Stop() {
  return world_.routines().Stop(handle_);
}

Routine ScriptRoutine::Run(std::shared_ptr<ScriptRoutine> self, int nargs) {
  for (;;) {
    Wait wait = self->Resume(nargs);
    // The arguments go in with the first resume only; later ones pass nothing, so yield returns no
    // values to the script.
    nargs = 0;
    if (wait.kind == Wait::Done) break;
    switch (wait.kind) {
      case Wait::Frames:
        for (double i = 0; i < wait.value; ++i) co_await NextFrame{};
        break;
      case Wait::GameSeconds:
        co_await Seconds{wait.value};
        break;
      case Wait::RealSeconds:
        co_await RealSeconds{wait.value};
        break;
      case Wait::Routine:
        // If the other routine has already ended, this does not suspend and the script is resumed
        // again in the same frame.
        co_await wait.other->handle_;
        break;
      case Wait::Done:
        break;
    }
  }
  // Lets Lua collect the finished coroutine even while scripts still hold this object.
  self->thread_.Release();
  self->co_ = nullptr;
}

ScriptRoutine::Wait ScriptRoutine::Resume(int nargs) {
  Wait wait;
  if (!thread_.Valid() || !co_) return wait;
  lua::StateToken& token = *thread_.token();
  int status = 0;
  {
    lua::NestingScope nesting(token);
    if (nesting.TooDeep()) {
      lua::LogCallError(token, "stack overflow (a routine resumed from calls nested too deep)");
      return wait;
    }
    // A resume is a host call like any other: the watchdog may end it.
    lua::WatchedCall watched(token.watch);
    status = lua_resume(co_, nargs);
  }
  if (status != LUA_YIELD) {
    if (status != 0) LogError();
    lua_settop(co_, 0);
    return wait;
  }
  // Whatever the coroutine yielded, it waits for at least one frame.
  wait.kind = Wait::Frames;
  wait.value = 1;
  if (lua_gettop(co_) >= 1 && lua_type(co_, 1) == LUA_TSTRING) {
    std::string_view kind = lua_tostring(co_, 1);
    double v = lua_isnumber(co_, 2) ? lua_tonumber(co_, 2) : 0;
    // Infinity becomes INT_MAX, while NaN and minus infinity become 0, since neither compares
    // above 0. That keeps the frame loop finite.
    if (!std::isfinite(v)) v = v > 0 ? INT_MAX : 0;
    if (kind == "frames") {
      // Rounded down but never below one: 2.9 gives 2 frames, 0.5 gives 1.
      wait.value = std::max(1.0, std::floor(v));
    } else if (kind == "seconds") {
      wait = {Wait::GameSeconds, v, nullptr};
    } else if (kind == "realseconds") {
      wait = {Wait::RealSeconds, v, nullptr};
    } else if (kind == "routine") {
      auto other = lua::Get<std::shared_ptr<ScriptRoutine>>(co_, 2);
      // Waiting for itself would never end: that is one frame too.
      if (other && other.get() != this) wait = {Wait::Routine, 0, std::move(other)};
    }
  }
  // Drops the yielded values, so the next resume starts from an empty stack. The view in kind
  // points into one of them and must not be used after this.
  lua_settop(co_, 0);
  return wait;
}

// The coroutine's stack is still there after a failed resume: its traceback
// is read from it directly, whatever the scripts did to the debug library.
void ScriptRoutine::LogError() {
  std::string text;
  if (const char* message = lua_tostring(co_, -1))
    text = message;
  else
    text = std::string("(error object is a ") + luaL_typename(co_, -1) + " value)";
  text += "\nstack traceback:";
  lua_Debug ar;
  // Level 0 is the function that was running when the error was raised; the cap of 24 levels
  // bounds the log of a runaway recursion.
  for (int level = 0; level < 24 && lua_getstack(co_, level, &ar); ++level) {
    if (!lua_getinfo(co_, "Snl", &ar)) break;
    text += "\n\t";
    text += ar.short_src;
    text += ':';
    if (ar.currentline > 0) text += std::to_string(ar.currentline) + ':';
    if (ar.namewhat && *ar.namewhat)
      text += std::string(" in function '") + (ar.name ? ar.name : "?") + "'";
    else if (ar.what && *ar.what == 'm')
      text += " in main chunk";
    else if (ar.what && *ar.what == 'C')
      text += " ?";
    else
      text +=
          " in function <" + std::string(ar.short_src) + ":" + std::to_string(ar.linedefined) + ">";
  }
  lua::LogCallError(*thread_.token(), text);
}

}  // namespace gh
