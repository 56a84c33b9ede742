#pragma once
// Engine routines whose steps are a Lua function, so scripts can start a
// routine and hand its handle to host code that waits for it.
//
// The function runs as a Lua coroutine of its own: at once up to its first
// yield, then the host resumes it once per frame, or when the wait it
// yielded is over. What a yield asks for (the first yielded value names it):
//   "frames", n         n frames (at least one)
//   "seconds", s        s seconds of game time (scaled)
//   "realseconds", s    s seconds of real time
//   "routine", r        until the routine r has ended
//   anything else       one frame
// The routine ends when the function returns or raises (the error is logged
// with the coroutine's traceback), when Stop is called, or at its first step
// after its Lua state has closed.
#include <memory>

#include "platform/engine/routine.h"
#include "platform/lua/ref.h"

namespace gh {

class World;

class ScriptRoutine {
 public:
  // Starts the function at `index` of L with the `nargs` values above it as
  // arguments (they are taken off L's stack). `owner` groups the routines of
  // one Lua state for RoutineScheduler::StopAll. std::invalid_argument when
  // the value is not a function.
  static std::shared_ptr<ScriptRoutine> Start(World& world, lua_State* L, int index, int nargs,
                                              const void* owner);

  // Made by Start only (the key is private).
  struct Key {
   private:
    friend class ScriptRoutine;
    Key() = default;
  };
  ScriptRoutine(Key, World& world) : world_(world) {}
  ScriptRoutine(const ScriptRoutine&) = delete;
  ScriptRoutine& operator=(const ScriptRoutine&) = delete;

  RoutineHandle handle() const { return handle_; }
  bool IsRunning() const;
  // Ends the routine at its current wait; false when it had already ended.
  bool Stop();

 private:
  struct Wait;
  static Routine Run(std::shared_ptr<ScriptRoutine> self, int nargs);
  Wait Resume(int nargs);
  void LogError();

  World& world_;
  lua::ValueRef thread_;  // keeps the coroutine alive while the routine runs
  lua_State* co_ = nullptr;
  RoutineHandle handle_;
};

}  // namespace gh
