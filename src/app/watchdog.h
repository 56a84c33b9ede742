#pragma once
// The runner's watchdog: it ends script calls that run too long, so that an
// endless loop in main() or in any hook neither freezes the frame loop nor
// outlives the run's limits.
//
// Each host call into Lua enters the state's CallWatch; a thread samples its
// phase every few milliseconds and notices a call that has gone on for the
// per-call limit, or that is still running when the run's deadline is over.
// It marks that call ended and signals the main thread, whose handler sets
// a count hook; the hook raises a Lua error inside the call ("script call
// ran longer than 5 s ..."), with the function's name; the host catches that
// error at its boundary like any other, logs it with the traceback, and the
// frame goes on. (With the reference interpreter a standing count hook also
// looks every 10000 instructions: its hooks belong to each coroutine.)
// After a call has been ended the hook raises at every instruction, so a
// script that catches the error with pcall cannot carry on.
//
// Code the hook cannot reach keeps running: a long host call, and a loop
// that LuaJIT compiled to machine code (compiled code never calls hooks;
// loops that go through metamethods into the host, or through anything
// else LuaJIT does not compile, stay reachable). When an ended call has
// still not returned after a grace period, the watchdog gives up on the
// process and calls `onStuck`, which in the runner prints one line and exits.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/lua/call_watch.h"

struct lua_State;
struct lua_Debug;

namespace gh::lua {
class State;
}

namespace Game {

class Watchdog {
 public:
  using Clock = std::chrono::steady_clock;

  struct Settings {
    double callLimit = 5;         // seconds one script call may run; 0: no bound
    double afterDeadline = 0.25;  // seconds a call may run on once the run's deadline is over
    double stuckAfter = 3;        // seconds an ended call may take to return before onStuck
    std::chrono::milliseconds poll{20};
    std::function<void(const std::string& message)> onStuck;  // from the watchdog's thread
  };

  explicit Watchdog(Settings settings);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Watches the state's calls until it closes. One state at a time.
  void Attach(gh::lua::State& state);

  // The run must be over by `at` (real time); `what` names the limit in the
  // error ("the run's time limit (--seconds 2)"). nullopt: no deadline.
  void SetDeadline(std::optional<Clock::time_point> at, std::string what = {});

  // Script calls ended so far.
  int EndedCalls() const;

 private:
  static void Hook(lua_State* L, lua_Debug* ar);
  static void OnInterrupt(int signal);
  [[noreturn]] void RaiseEnded(lua_State* L);
  void Run();
  std::optional<std::string> Check(Clock::time_point now, std::uint64_t phase);
  void End(std::uint64_t phase, std::string reason, Clock::time_point now);

  const Settings settings_;
  gh::lua::CallWatch watch_;
  std::atomic<std::uint64_t> ended_{0};  // the phase of the call to end (0: none)
  std::atomic<int> endedCount_{0};

  mutable std::mutex mutex_;  // guards what follows, shared with the thread
  std::condition_variable wake_;
  bool stopping_ = false;
  std::optional<Clock::time_point> deadline_;
  std::string deadlineWhat_;
  std::string reason_;  // why the ended call was ended

  // The thread's own view.
  std::uint64_t seenPhase_ = 0;
  Clock::time_point seenSince_;
  Clock::time_point endedAt_;
  bool stuckReported_ = false;

  const pthread_t mainThread_;  // where the watched state runs (the creator's thread)
  struct sigaction previousAction_ {};
  static std::atomic<lua_State*> interruptTarget_;  // the state the interrupt signal reaches
  std::thread thread_;                              // last: starts once the rest is ready
};

}  // namespace Game
