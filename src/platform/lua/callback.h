#pragma once
// Typed callbacks with an identity, and events (multicast callbacks), for
// host classes whose callbacks scripts may set, add and remove. Nothing here
// knows Lua: the binding layer makes a Callback from a Lua function and gives
// it the identity of that function, so the same function passed again (to
// remove a listener, say) compares equal.
//
//   gh::Event<void(std::int16_t, gh::Bytes)> OnMessageReceived;
//   OnMessageReceived.Add(gh::Callback<void(std::int16_t, gh::Bytes)>(handler, {this, 1}));
//   OnMessageReceived(5, body);
//   OnMessageReceived.Remove({this, 1});
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace gh {

using Bytes = std::vector<std::uint8_t>;

// Who a callback calls: a function (or host object) and, for callbacks made
// with a self table, that table, within one scope (a Lua state's serial for
// Lua-made callbacks). All null: an anonymous callback that equals nothing.
struct CallbackId {
  const void* target = nullptr;
  const void* self = nullptr;
  std::uint64_t scope = 0;

  explicit operator bool() const { return target != nullptr; }
  friend bool operator==(const CallbackId&, const CallbackId&) = default;
};

// What a callback wraps, for the binding layer (a Lua function, say); the
// binding layer pushes the original Lua function back instead of a wrapper.
class CallbackSource {
 public:
  virtual ~CallbackSource() = default;
};

template <class Sig>
class Callback;

// A callback of one kind. An empty callback does nothing and answers the
// default of its result (false, 0 or none).
template <class R, class... A>
class Callback<R(A...)> {
 public:
  using Function = std::function<R(A...)>;

  Callback() = default;
  Callback(std::nullptr_t) {}
  template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, A...> &&
                                              !std::is_same_v<std::decay_t<F>, Callback>>>
  Callback(F f, CallbackId id = {}) : fn_(std::move(f)), id_(id) {}
  Callback(Function fn, CallbackId id, std::shared_ptr<const CallbackSource> source)
      : fn_(std::move(fn)), id_(id), source_(std::move(source)) {}

  R operator()(A... args) const {
    if (!fn_) {
      if constexpr (std::is_void_v<R>)
        return;
      else
        return R{};
    }
    return fn_(std::forward<A>(args)...);
  }

  explicit operator bool() const { return static_cast<bool>(fn_); }
  const CallbackId& id() const { return id_; }
  const std::shared_ptr<const CallbackSource>& source() const { return source_; }
  const Function& function() const { return fn_; }

  // Same identity (anonymous callbacks equal nothing, not even themselves).
  bool SameAs(const CallbackId& id) const { return id_ && id_ == id; }

 private:
  Function fn_;
  CallbackId id_;
  std::shared_ptr<const CallbackSource> source_;
};

template <class Sig>
class Event;

// A list of callbacks raised together. Safe against handlers that add or
// remove handlers while it is raised: a raise walks a snapshot, a handler
// removed meanwhile is not called again, one added is first called next time.
template <class... A>
class Event<void(A...)> {
 public:
  using Handler = Callback<void(A...)>;

  void Add(Handler handler) {
    if (handler) entries_.push_back(std::make_shared<Entry>(Entry{std::move(handler)}));
  }
  // Removes the most recently added handler with that identity; false if none.
  bool Remove(const CallbackId& id) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if ((*it)->handler.SameAs(id)) {
        (*it)->removed = true;
        entries_.erase(std::next(it).base());
        return true;
      }
    }
    return false;
  }
  // Replaces every handler by this one (none when empty).
  void Set(Handler handler) {
    Clear();
    Add(std::move(handler));
  }
  void Clear() {
    for (auto& e : entries_) e->removed = true;
    entries_.clear();
  }
  bool Empty() const { return entries_.empty(); }
  size_t Count() const { return entries_.size(); }
  bool Contains(const CallbackId& id) const {
    for (const auto& e : entries_)
      if (e->handler.SameAs(id)) return true;
    return false;
  }

  void Invoke(const A&... args) const {
    if (entries_.empty()) return;
    if (entries_.size() == 1) {  // the common case, without a snapshot
      std::shared_ptr<Entry> only = entries_.front();
      only->handler(args...);
      return;
    }
    auto snapshot = entries_;
    for (const auto& e : snapshot)
      if (!e->removed) e->handler(args...);
  }
  void operator()(const A&... args) const { Invoke(args...); }

 private:
  struct Entry {
    Handler handler;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace gh
