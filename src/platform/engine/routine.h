#pragma once
// Step-by-step routines as C++20 coroutines.
//
//   Routine Blink(Behaviour& b) {
//     co_await NextFrame{};          // resume in the next frame
//     co_await Seconds{0.5};         // game time (scaled)
//     co_await RealSeconds{0.5};     // real time (unscaled)
//     co_await Until{[&] { return ready; }};
//     co_await Other();              // run a child routine to its end
//   }
//
// A started routine runs at once up to its first wait; afterwards the
// scheduler resumes it once per frame, after Update, when its wait is over.
// Handles are ids that are never reused, so stopping a finished routine
// answers false instead of touching freed memory.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gh {

struct Time;
class RoutineScheduler;

struct NextFrame {};
struct Seconds {
  double value;
};
struct RealSeconds {
  double value;
};
// GCC 12 destroys a closure temporary with non-trivially destructible
// captures (a shared_ptr, a string) twice when it sits in a co_await operand.
// Such a predicate must be named first:
//   auto done = [state] { return state->done; };
//   co_await Until{done};
// Lambdas capturing by reference or plain pointers can be written in place.
template <class F>
constexpr bool kSafeInCoAwait =
    std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>;

struct Until {
  template <class F>
  Until(F&& f) : predicate(std::forward<F>(f)) {
    static_assert(kSafeInCoAwait<F>, "name a predicate that owns resources before co_await Until{...}");
  }
  ~Until() {}
  std::function<bool()> predicate;
};
struct While {
  template <class F>
  While(F&& f) : predicate(std::forward<F>(f)) {
    static_assert(kSafeInCoAwait<F>, "name a predicate that owns resources before co_await While{...}");
  }
  ~While() {}
  std::function<bool()> predicate;
};

class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::uint64_t id) : id_(id) {}
  std::uint64_t id() const { return id_; }
  bool valid() const { return id_ != 0; }
  friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;

 private:
  std::uint64_t id_ = 0;
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  ~Routine();

  explicit operator bool() const { return static_cast<bool>(handle_); }

  enum class Wait { None, Frame, GameTime, RealTime, Predicate, WhilePredicate, Child };

  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    std::uint64_t id = 0;
    Wait wait = Wait::None;
    double deadline = 0;
    std::int64_t pass = 0;  // frame of the wait: resumes in a later frame
    std::function<bool()> predicate;
    RoutineHandle child;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    struct Awaiter {
      bool ready;
      bool await_ready() const noexcept { return ready; }
      void await_suspend(std::coroutine_handle<>) const noexcept {}
      void await_resume() const noexcept {}
    };
    Awaiter await_transform(NextFrame);
    Awaiter await_transform(Seconds s);
    Awaiter await_transform(RealSeconds s);
    Awaiter await_transform(Until&& u);
    Awaiter await_transform(While&& w);
    Awaiter await_transform(Routine&& child);
    Awaiter await_transform(RoutineHandle running);
  };

 private:
  friend class RoutineScheduler;
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle Release() { return std::exchange(handle_, {}); }
  Handle handle_;
};

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time) : time_(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine up to its first wait. An invalid handle comes back when
  // the routine finished there and then.
  RoutineHandle Start(Routine routine, const void* owner = nullptr);
  bool Stop(RoutineHandle handle);
  void StopAll(const void* owner);
  void StopEverything();
  bool IsRunning(RoutineHandle handle) const;
  size_t Count() const;

  // One pass of the frame: resumes every routine whose wait is over.
  void Tick();

 private:
  friend struct Routine::promise_type;
  struct Entry {
    std::uint64_t id;
    Routine::Handle handle;
    const void* owner;
    std::uint64_t parent = 0;
    bool running = false;
    bool stopped = false;
    bool finished = false;
  };
  Entry* Find(std::uint64_t id);
  const Entry* Find(std::uint64_t id) const;
  bool Ready(const Entry& entry) const;
  void Resume(Entry& entry);
  void Destroy(Entry& entry);
  void Compact();

  const Time& time_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::unordered_map<std::uint64_t, Entry*> byId_;
  std::uint64_t nextId_ = 0;
  int depth_ = 0;  // > 0 while resuming: destruction of frames is deferred
};

}  // namespace gh
