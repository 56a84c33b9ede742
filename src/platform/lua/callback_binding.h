#pragma once
// Callbacks and events between host and Lua.
//
// Where a gh::Callback<R(A...)> (or std::function) is expected, Lua may pass
// a plain function, a callback object made by a kind's factory, or nil (an
// empty callback). A callback made from a function has that function's
// identity, so passing the same function again (to remove a listener, say)
// finds it; one made by a factory with a self table is identified by the
// function and the table, and calls f(self, args...).
//
// A callback pushed to Lua is the original Lua function when it was made
// from one (without self), else a callback object: a userdata callable as
// cb(args...).
//
// Events (gh::Event) appear in Lua as event objects: `ev = ev + f` adds a
// handler, `ev = ev - f` removes it, assigning a function replaces all
// handlers, assigning nil removes them all; ev:Count() tells how many.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "platform/lua/api_signature.h"
#include "platform/lua/callback.h"
#include "platform/lua/context.h"
#include "platform/lua/function.h"
#include "platform/lua/object.h"
#include "platform/lua/ref.h"
#include "platform/lua/stack.h"

namespace gh::lua {

// The Lua function (and self) behind a callback made from Lua.
class LuaFunctionSource : public CallbackSource {
 public:
  LuaFunctionSource(FunctionRef function, ValueRef self, bool withSelf)
      : function_(std::move(function)), self_(std::move(self)), withSelf_(withSelf) {}

  const FunctionRef& function() const { return function_; }
  bool withSelf() const { return withSelf_; }

  // f([self,] args...) in a protected call; errors are logged and give R's default.
  template <class R, class... A>
  R Call(const A&... args) const {
    if (!function_.Valid()) return Default<R>();
    StateToken& token = *function_.token();
    CallScope call(token, 2 + static_cast<int>(sizeof...(A)));
    function_.Push(call.L());
    if (withSelf_) self_.Push(call.L());
    (lua::Push(call.L(), args), ...);
    constexpr int results = std::is_void_v<R> ? 0 : 1;
    if (!call.Call(static_cast<int>(sizeof...(A)) + (withSelf_ ? 1 : 0), results)) {
      LogCallError(token, call.Error());
      return Default<R>();
    }
    if constexpr (!std::is_void_v<R>) return lua::Get<R>(call.L(), -1);
  }

 private:
  template <class R>
  static R Default() {
    if constexpr (!std::is_void_v<R>) return R{};
  }

  FunctionRef function_;
  ValueRef self_;
  bool withSelf_;
};

// A callback that calls the function at `functionIndex`, with the value at
// `selfIndex` as first argument when selfIndex is not 0.
template <class R, class... A>
Callback<R(A...)> MakeLuaCallback(lua_State* L, int functionIndex, int selfIndex = 0) {
  functionIndex = AbsIndex(L, functionIndex);
  CallbackId id{lua_topointer(L, functionIndex), selfIndex ? lua_topointer(L, selfIndex) : nullptr,
                Context::Of(L).serial()};
  auto source = std::make_shared<LuaFunctionSource>(
      FunctionRef::FromStack(L, functionIndex),
      selfIndex ? ValueRef::FromStack(L, selfIndex) : ValueRef{}, selfIndex != 0);
  auto call = [source](A... args) -> R { return source->template Call<R, A...>(args...); };
  return Callback<R(A...)>(std::move(call), id, std::move(source));
}

// Callback objects: userdata holding a callback of some kind.
class CallbackHolderBase {
 public:
  virtual ~CallbackHolderBase() = default;
  // The full name of the factory's kind ("Tweening.TweenCallback"): kinds
  // may share a signature. Null for callbacks the host pushed.
  const std::string* kindName = nullptr;
  virtual std::type_index kind() const = 0;
  virtual const CallbackId& id() const = 0;
  // __call: the arguments from index 2; returns the result count.
  virtual int CallFromLua(lua_State* L) = 0;
};

template <class Sig>
class CallbackHolder;
template <class R, class... A>
class CallbackHolder<R(A...)> : public CallbackHolderBase {
 public:
  explicit CallbackHolder(Callback<R(A...)> callback) : callback_(std::move(callback)) {}
  std::type_index kind() const override { return typeid(Callback<R(A...)>); }
  const CallbackId& id() const override { return callback_.id(); }
  const Callback<R(A...)>& callback() const { return callback_; }
  int CallFromLua(lua_State* L) override {
    auto f = [this](A... args) -> R { return callback_(std::forward<A>(args)...); };
    return detail::Invoke(f, L, 2);
  }

 private:
  Callback<R(A...)> callback_;
};

// The callback object at `index`, or null.
inline CallbackHolderBase* ToCallbackObject(lua_State* L, int index) {
  Box* box = ToBox(L, index);
  return box ? static_cast<CallbackHolderBase*>(CastBox(*box, typeid(CallbackHolderBase)))
             : nullptr;
}

// The identity of a Lua function or callback object (the object itself for
// a host callback without identity); empty for anything else.
CallbackId CallbackIdOf(lua_State* L, int index);

// "System.Action_int" when a factory registered the kind, else "function".
std::string CallbackKindDisplayName(lua_State* L, std::type_index kind);

template <class R, class... A>
struct Type<Callback<R(A...)>> {
  using C = Callback<R(A...)>;
  static bool Is(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t <= LUA_TNIL || t == LUA_TFUNCTION) return true;
    CallbackHolderBase* holder = ToCallbackObject(L, i);
    return holder && holder->kind() == typeid(C);
  }
  static C Check(lua_State* L, int i) {
    if (!Is(L, i)) RaiseTypeError(L, i, CallbackKindDisplayName(L, typeid(C)).c_str());
    return Get(L, i);
  }
  static C Get(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t == LUA_TFUNCTION) return MakeLuaCallback<R, A...>(L, i);
    CallbackHolderBase* holder = t == LUA_TUSERDATA ? ToCallbackObject(L, i) : nullptr;
    if (!holder || holder->kind() != typeid(C)) return C{};
    const C& held = static_cast<CallbackHolder<R(A...)>*>(holder)->callback();
    if (held.id() || !held) return held;
    // A host callback without identity: the callback object is its identity.
    return C(held.function(), CallbackIdOf(L, i), held.source());
  }
  static void Push(lua_State* L, const C& callback) {
    if (!callback) {
      lua_pushnil(L);
      return;
    }
    auto* source = dynamic_cast<const LuaFunctionSource*>(callback.source().get());
    if (source && !source->withSelf() && source->function().BelongsTo(L)) {
      source->function().Push(L);
      return;
    }
    detail::PushShared<CallbackHolderBase>(L, std::make_shared<CallbackHolder<R(A...)>>(callback));
  }
};

// A std::function parameter: nil gives an empty function; a callback object
// made without a function gives one that does nothing.
template <class R, class... A>
struct Type<std::function<R(A...)>> {
  using C = Callback<R(A...)>;
  using F = std::function<R(A...)>;
  static bool Is(lua_State* L, int i) { return Type<C>::Is(L, i); }
  static F Check(lua_State* L, int i) { return ToFunction(L, i, Type<C>::Check(L, i)); }
  static F Get(lua_State* L, int i) { return ToFunction(L, i, Type<C>::Get(L, i)); }
  static void Push(lua_State* L, const F& f) { Type<C>::Push(L, f ? C(f) : C{}); }

 private:
  static F ToFunction(lua_State* L, int i, C callback) {
    if (lua_isnoneornil(L, i)) return {};
    if (!callback) return [](A...) -> R { return R(); };
    return callback.function();
  }
};

// A kind's factory in Lua: factory(f [, self]) makes a callback object;
// factory() (or nil) makes one that does nothing. Its upvalue, when it has
// one, is the kind's full name (a std::string that lives as long as the state).
template <class R, class... A>
int CallbackFactory(lua_State* L) {
  return Guarded(L, [&] {
    Callback<R(A...)> callback;
    if (!lua_isnoneornil(L, 1)) {
      luaL_checktype(L, 1, LUA_TFUNCTION);
      callback = MakeLuaCallback<R, A...>(L, 1, lua_isnoneornil(L, 2) ? 0 : 2);
    }
    auto holder = std::make_shared<CallbackHolder<R(A...)>>(std::move(callback));
    holder->kindName = static_cast<const std::string*>(lua_touserdata(L, lua_upvalueindex(1)));
    detail::PushShared<CallbackHolderBase>(L, std::move(holder));
    return 1;
  });
}

// One callback kind: the factory scripts call, whether a Lua value can be
// used as one (a function, nil, or a callback object of its signature), and
// how a host callback of the kind is pushed (`callback` points to a
// gh::Callback<Sig>).
struct CallbackKindOps {
  std::type_index kind = typeid(void);
  lua_CFunction factory = nullptr;
  bool (*check)(lua_State* L, int index) = nullptr;
  void (*push)(lua_State* L, const void* callback) = nullptr;
  SignatureMaker signature = nullptr;
};

template <class Sig>
struct CallbackKindOf;
template <class R, class... A>
struct CallbackKindOf<R(A...)> {
  using C = Callback<R(A...)>;
  static CallbackKindOps Make() {
    return CallbackKindOps{
        typeid(C), &CallbackFactory<R, A...>, [](lua_State* L, int i) { return Type<C>::Is(L, i); },
        [](lua_State* L, const void* p) { Type<C>::Push(L, *static_cast<const C*>(p)); },
        &MakeSignature<R (*)(A...)>};
  }
};

template <class Sig>
CallbackKindOps MakeCallbackKind() {
  return CallbackKindOf<Sig>::Make();
}

// Event objects: userdata standing for one gh::Event of a host object or class.
class EventHolderBase {
 public:
  explicit EventHolderBase(std::string name) : name_(std::move(name)) {}
  virtual ~EventHolderBase() = default;
  const std::string& name() const { return name_; }
  virtual const void* event() const = 0;
  virtual void Add(lua_State* L, int index) = 0;
  virtual bool Remove(lua_State* L, int index) = 0;
  virtual void Set(lua_State* L, int index) = 0;
  virtual void Clear() = 0;
  virtual int Count() const = 0;

 private:
  std::string name_;
};

template <class Sig>
class EventHolder;
template <class... A>
class EventHolder<void(A...)> : public EventHolderBase {
 public:
  using E = Event<void(A...)>;
  using C = Callback<void(A...)>;
  EventHolder(E& event, std::string name) : EventHolderBase(std::move(name)), event_(&event) {}
  const void* event() const override { return event_; }
  void Add(lua_State* L, int index) override { event_->Add(lua::Check<C>(L, index)); }
  bool Remove(lua_State* L, int index) override { return event_->Remove(CallbackIdOf(L, index)); }
  void Set(lua_State* L, int index) override { event_->Set(lua::Check<C>(L, index)); }
  void Clear() override { event_->Clear(); }
  int Count() const override { return static_cast<int>(event_->Count()); }

 private:
  E* event_;
};

// Pushes an event object; `life` (an engine object's) or `owner` (a value
// object's) keeps the event's owner checked or alive.
void PushEventObject(lua_State* L, std::shared_ptr<EventHolderBase> holder,
                     std::shared_ptr<Lifetime> life, std::shared_ptr<void> owner);
// An event property assigned the value at `index`: a function or callback
// replaces the handlers, nil removes them, the event's own object does nothing.
void AssignEvent(lua_State* L, EventHolderBase& holder, int index);

// Sets up the classes of callback and event objects (called by Context).
void InitCallbackClasses(Context& context);

}  // namespace gh::lua
