#include "app/watchdog.h"

#include <pthread.h>
#include <signal.h>

#include <fmt/format.h>

#include "platform/lua/context.h"
#include "platform/lua/globals.h"
#include "platform/lua/state.h"

namespace Game {
namespace {

// LuaJIT keeps one hook for all coroutines and calls it from interpreted
// code only, so there the hook is set just when a call is to be ended, with
// a count of 1, from a signal on the main thread (lua_sethook is safe in a
// signal handler); a standing hook would only slow the interpreter down. The
// reference interpreter keeps a hook per coroutine, inherited when one is
// made: there a standing count hook reaches every coroutine.
#if __has_include(<luajit.h>)
constexpr bool kStandingHook = false;
#else
constexpr bool kStandingHook = true;
#endif

// VM instructions between two looks of the standing hook: rare enough to
// cost nothing measurable, often enough to stop a loop within microseconds.
constexpr int kCheckEvery = 10000;

// Tells the main thread to look at once.
constexpr int kInterruptSignal = SIGURG;  // ignored by default: harmless if it ever lands unhandled

// The registry slot of the watchdog of a state (the key is this address).
const char kRegistryKey = 0;

Watchdog* Find(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kRegistryKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* watchdog = static_cast<Watchdog*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return watchdog;
}

std::string Seconds(double s) {
  return fmt::format("{:g} s", s);
}

// The function the host called, as the error names it: the outermost Lua
// function on this thread's stack, with its global name when it has one.
std::string DescribeCall(lua_State* L) {
  lua_Debug ar;
  int outer = -1;
  for (int level = 0; lua_getstack(L, level, &ar); ++level) {
    lua_getinfo(L, "S", &ar);
    if (ar.what && std::string_view(ar.what) != "C") outer = level;
  }
  if (outer < 0 || !lua_getstack(L, outer, &ar)) return "a host call";
  lua_getinfo(L, "Sf", &ar);
  std::string where = fmt::format("{}:{}", ar.short_src, ar.linedefined);
  if (ar.what && std::string_view(ar.what) == "main") {
    lua_pop(L, 1);
    return "the chunk " + std::string(ar.short_src);
  }
  std::string name;
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    if (lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, -4)) {
      name = lua_tostring(L, -2);
      lua_pop(L, 2);
      break;
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 2);
  return name.empty() ? "function defined at " + where : "function '" + name + "' (" + where + ")";
}

}  // namespace

std::atomic<lua_State*> Watchdog::interruptTarget_{nullptr};

Watchdog::Watchdog(Settings settings)
    : settings_(std::move(settings)), mainThread_(pthread_self()) {
  struct sigaction action {};
  action.sa_handler = &Watchdog::OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(kInterruptSignal, &action, &previousAction_);
  thread_ = std::thread([this] { Run(); });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  interruptTarget_ = nullptr;
  sigaction(kInterruptSignal, &previousAction_, nullptr);
}

void Watchdog::Attach(gh::lua::State& state) {
  lua_State* L = state.L();
  lua_pushlightuserdata(L, const_cast<char*>(&kRegistryKey));
  lua_pushlightuserdata(L, this);
  lua_rawset(L, LUA_REGISTRYINDEX);
  if (kStandingHook) lua_sethook(L, &Watchdog::Hook, LUA_MASKCOUNT, kCheckEvery);
  std::shared_ptr<gh::lua::StateToken> token = state.AliveToken();
  token->watch = &watch_;
  interruptTarget_ = L;
  state.context().AtClose([token, L] {
    token->watch = nullptr;
    lua_State* expected = L;
    interruptTarget_.compare_exchange_strong(expected, nullptr);
  });
}

void Watchdog::OnInterrupt(int) {
  if (lua_State* L = interruptTarget_.load()) lua_sethook(L, &Watchdog::Hook, LUA_MASKCOUNT, 1);
}

void Watchdog::SetDeadline(std::optional<Clock::time_point> at, std::string what) {
  std::lock_guard lock(mutex_);
  deadline_ = at;
  deadlineWhat_ = std::move(what);
}

int Watchdog::EndedCalls() const {
  return endedCount_.load();
}

void Watchdog::Hook(lua_State* L, lua_Debug*) {
  Watchdog* self = Find(L);
  if (!self) return;
  std::uint64_t phase = self->watch_.Phase();
  if (!gh::lua::CallWatch::InCall(phase) || phase != self->ended_.load(std::memory_order_acquire)) {
    if (!kStandingHook)
      lua_sethook(L, nullptr, 0, 0);
    else if (lua_gethookcount(L) != kCheckEvery)
      lua_sethook(L, &Watchdog::Hook, LUA_MASKCOUNT, kCheckEvery);
    return;
  }
  // From now on every instruction of this call raises, so that a pcall in
  // the script only delays the end by one instruction.
  if (lua_gethookcount(L) != 1) lua_sethook(L, &Watchdog::Hook, LUA_MASKCOUNT, 1);
  self->RaiseEnded(L);
}

void Watchdog::RaiseEnded(lua_State* L) {
  {
    std::string reason;
    {
      std::lock_guard lock(mutex_);
      reason = reason_;
    }
    std::string message = "script call " + reason + ", ended by the watchdog: " + DescribeCall(L);
    luaL_where(L, 0);
    lua_pushlstring(L, message.data(), message.size());
    lua_concat(L, 2);
  }
  lua_error(L);
  std::terminate();  // lua_error does not return
}

void Watchdog::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, settings_.poll);
    if (stopping_) break;
    int ended = endedCount_.load();
    std::optional<std::string> stuck = Check(Clock::now(), watch_.Phase());
    if (endedCount_.load() != ended) pthread_kill(mainThread_, kInterruptSignal);
    if (stuck && settings_.onStuck) {
      lock.unlock();
      settings_.onStuck(*stuck);
      lock.lock();
    }
  }
}

// With the lock held. Answers the message for onStuck when the process has to go.
std::optional<std::string> Watchdog::Check(Clock::time_point now, std::uint64_t phase) {
  if (phase != seenPhase_) {
    seenPhase_ = phase;
    seenSince_ = now;
  }
  if (!gh::lua::CallWatch::InCall(phase)) return std::nullopt;
  auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };

  if (ended_.load(std::memory_order_relaxed) == phase) {
    if (stuckReported_ || seconds(now - endedAt_) < settings_.stuckAfter) return std::nullopt;
    stuckReported_ = true;
    return fmt::format(
        "a script call {} and could not be ended within {}: it is stuck where the watchdog cannot "
        "reach it "
        "(a loop compiled to machine code, or a long host call)",
        reason_, Seconds(settings_.stuckAfter));
  }
  if (settings_.callLimit > 0 && seconds(now - seenSince_) >= settings_.callLimit) {
    End(phase, fmt::format("ran longer than {} (--script-timeout)", Seconds(settings_.callLimit)),
        now);
  } else if (deadline_ && now >= *deadline_ &&
             seconds(now - std::max(seenSince_, *deadline_)) >= settings_.afterDeadline) {
    End(phase, "was still running when " + deadlineWhat_ + " was over", now);
  }
  return std::nullopt;
}

void Watchdog::End(std::uint64_t phase, std::string reason, Clock::time_point now) {
  reason_ = std::move(reason);
  endedAt_ = now;
  stuckReported_ = false;
  ++endedCount_;
  ended_.store(phase, std::memory_order_release);
}

}  // namespace Game
