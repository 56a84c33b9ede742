#pragma once
// Behaviours whose hooks a Lua table (the behaviour's peer) can answer.
//
// SetLuaPeer(table) resolves the hook names once (LuaFunctionNames(), read
// from the table with metamethods) and caches the functions; each hook call
// is then one lookup in a small flat table plus the protected Lua call. A
// call returns true when the peer defines the hook (whether or not the call
// then succeeded) and false when it does not. Lua errors and host exceptions
// inside a call are logged (logger named after the class) and the call
// answers true with the default result.
//
// "lua_stop" on Events::Global (the state is going away) releases the cached
// functions while the peer handle is kept; hooks then answer false until the
// next SetLuaPeer. At most one "lua_stop" listener exists per behaviour, from
// a SetLuaPeer with a table until the cache is next cleared.
//
//   class FishScript : public InjectableScriptOf<IFish, FishDefault> { ... };
//   if (!script.InvokeLua("CanBeHit", canBeHit, bullet)) canBeHit = true;  // no hook: built-in
//   answer
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/log/logger.h"
#include "platform/lua/bind.h"
#include "scripting/delegate_factory_registry.h"
#include "scripting/lua_callable.h"

namespace Game {

class InjectableScript : public gh::Behaviour {
 public:
  // `className` names the logger ("BilliardsGame").
  explicit InjectableScript(std::string_view className = "InjectableScript");
  ~InjectableScript() override;

  // luaSelf: pushes the first argument of every hook call. The base pushes
  // the peer table; behaviours whose hooks take the behaviour itself
  // override it with PushSelfObject(L).
  virtual void PushLuaSelf(lua_State* L) const;
  // The hook names to resolve when a peer is attached.
  virtual std::vector<std::string> LuaFunctionNames() const { return {}; }
  // Clears the cache and releases the peer handle.
  void OnDestroy() override;

  // Attaches a peer (an empty handle detaches).
  void SetLuaPeer(gh::lua::TableRef peerTable);
  // Releases and forgets every cached hook function.
  void ClearLuaFunctions();

  const gh::lua::TableRef& peerTable() const { return peerTable_; }
  bool HasLuaFunction(std::string_view funcName) const {
    return FindLuaFunction(funcName) != nullptr;
  }
  size_t LuaFunctionCount() const { return functions_.size(); }
  bool ListensToLuaStop() const { return listening_; }
  const gh::Logger& logger() const { return logger_; }

  // handle(function) for the hook; exceptions are logged.
  template <class F>
  bool TryCallLua(std::string_view funcName, F&& handle) {
    const gh::lua::FunctionRef* function = FindLuaFunction(funcName);
    if (!function) return false;
    try {
      handle(*function);
    } catch (const std::exception& e) {
      logger_.Error("{0}", e.what());
    }
    return true;
  }

  // f(luaSelf, args...).
  template <class... A>
  bool CallLua(std::string_view funcName, const A&... args) {
    const gh::lua::FunctionRef* function = FindLuaFunction(funcName);
    if (!function) return false;
    try {
      gh::lua::CallScope call(*function->token(), 2 + static_cast<int>(sizeof...(A)));
      PushHook(call.L(), *function, args...);
      if (!call.Call(1 + static_cast<int>(sizeof...(A)), 0)) LogLuaError(funcName, call.Error());
    } catch (const std::exception& e) {
      logger_.Error("{0}", e.what());
    }
    return true;
  }

  // result = handle(function); result keeps TR's default when it throws.
  template <class TR, class F>
  bool TryInvokeLua(std::string_view funcName, F&& handle, TR& result) {
    result = TR{};
    const gh::lua::FunctionRef* function = FindLuaFunction(funcName);
    if (!function) return false;
    try {
      result = handle(*function);
    } catch (const std::exception& e) {
      result = TR{};
      logger_.Error("{0}", e.what());
    }
    return true;
  }

  // result = f(luaSelf, args...) converted to TR (TR's default on error or
  // when the result does not convert).
  template <class TR, class... A>
  bool InvokeLua(std::string_view funcName, TR& result, const A&... args) {
    result = TR{};
    const gh::lua::FunctionRef* function = FindLuaFunction(funcName);
    if (!function) return false;
    try {
      gh::lua::CallScope call(*function->token(), 2 + static_cast<int>(sizeof...(A)));
      PushHook(call.L(), *function, args...);
      if (call.Call(1 + static_cast<int>(sizeof...(A)), 1))
        result = gh::lua::Get<TR>(call.L(), -1);
      else
        LogLuaError(funcName, call.Error());
    } catch (const std::exception& e) {
      result = TR{};
      logger_.Error("{0}", e.what());
    }
    return true;
  }

 protected:
  // Pushes this behaviour's own userdata.
  void PushSelfObject(lua_State* L) const { gh::lua::Push(L, this); }

 private:
  // A cached hook. The first bytes of the name, as one number, find it: the
  // number picks a slot of a small open-addressed table (`slots_`, indices
  // into `functions_`, -1 for none), and names longer than the number holds
  // are compared in full.
  struct Hook {
    std::string name;
    std::uint64_t prefix;
    gh::lua::FunctionRef function;
  };
  static constexpr size_t kSlots = 32;  // a power of two; more hooks are scanned
  static std::uint64_t NamePrefix(std::string_view name) {
    std::uint64_t prefix = name.size() & 0xff;
    const size_t n = std::min<size_t>(name.size(), 7);
    for (size_t i = 0; i < n; ++i)
      prefix |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * (i + 1));
    return prefix;
  }
  static size_t SlotOf(std::uint64_t prefix) {
    return static_cast<size_t>((prefix * 0x9E3779B97F4A7C15ull) >> 59) & (kSlots - 1);
  }
  static bool Matches(const Hook& hook, std::uint64_t prefix, std::string_view name) {
    return hook.prefix == prefix && (name.size() <= 7 || hook.name == name);
  }

  // A hook of a state that is still open, or null.
  const gh::lua::FunctionRef* FindLuaFunction(std::string_view funcName) const {
    const std::uint64_t prefix = NamePrefix(funcName);
    const Hook* found = nullptr;
    if (functions_.size() <= kSlots / 2) {
      for (size_t slot = SlotOf(prefix); slots_[slot] >= 0; slot = (slot + 1) & (kSlots - 1)) {
        const Hook& hook = functions_[static_cast<size_t>(slots_[slot])];
        if (Matches(hook, prefix, funcName)) {
          found = &hook;
          break;
        }
      }
    } else {
      for (const Hook& hook : functions_)
        if (Matches(hook, prefix, funcName)) {
          found = &hook;
          break;
        }
    }
    return found && found->function.Valid() ? &found->function : nullptr;
  }
  template <class... A>
  void PushHook(lua_State* L, const gh::lua::FunctionRef& function, const A&... args) const {
    lua_rawgeti(L, LUA_REGISTRYINDEX, function.ref());  // FindLuaFunction found it valid
    PushLuaSelf(L);
    (gh::lua::Push(L, args), ...);
  }
  void LogLuaError(std::string_view funcName, std::string_view message) const;
  void StopListening();

  std::vector<Hook> functions_;  // _functions
  std::array<std::int8_t, kSlots> slots_ = EmptySlots();
  static constexpr std::array<std::int8_t, kSlots> EmptySlots() {
    std::array<std::int8_t, kSlots> slots{};
    slots.fill(-1);
    return slots;
  }
  gh::lua::TableRef peerTable_;  // _peerTable
  bool listening_ = false;
  gh::Logger logger_;
};

// The typed form: T is the hook interface (derived from ILuaCallable), TDt
// its default implementation. On wake-up it creates the implementation
// object: the class named by DelegateTypeName when set and known, else a TDt.
template <class T, class TDt>
class InjectableScriptOf : public InjectableScript {
  static_assert(std::is_base_of_v<ILuaCallable, T>, "the hook interface derives from ILuaCallable");
  static_assert(std::is_base_of_v<T, TDt> && std::is_default_constructible_v<TDt>,
                "the default implementation implements the hook interface");

 public:
  explicit InjectableScriptOf(std::string_view className) : InjectableScript(className) {}

  // Full class name of an alternative implementation ("" for the default).
  std::string DelegateTypeName;

  std::vector<std::string> LuaFunctionNames() const override {
    return delegate_ ? delegate_->LuaFunctionNames() : std::vector<std::string>{};
  }
  // Subclasses that override Awake call this one.
  void Awake() override { CreateDelegate(); }
  void OnDestroy() override {
    InjectableScript::OnDestroy();
    delegate_ = nullptr;
    owned_.reset();
  }

  // _delegate: null before wake-up (or when the named class had the wrong interface).
  T* delegate() const { return delegate_; }

 private:
  void CreateDelegate() {
    if (!DelegateTypeName.empty()) {
      const DelegateFactoryRegistry::Factory* factory =
          DelegateFactoryRegistry::Instance().Find(DelegateTypeName);
      if (!factory) {
        logger().Warning("Cannot find Type with name {0}", DelegateTypeName);
        if (!delegate_) logger().Error("Cannot create instance with type {0}", "");
      } else if (std::unique_ptr<ILuaCallable> made = (*factory)(); !made) {
        logger().Error("Cannot create instance with type {0}", DelegateTypeName);
      } else if (T* typed = dynamic_cast<T*>(made.get())) {
        owned_ = std::move(made);
        delegate_ = typed;
      } else {
        // A class of the wrong interface: the behaviour stays without one.
        logger().Error("Invalid cast: {0} does not implement the hooks of {1}", DelegateTypeName,
                       logger().Name());
        return;
      }
    }
    if (!delegate_) {
      auto made = std::make_unique<TDt>();
      delegate_ = made.get();
      owned_ = std::move(made);
    }
    delegate_->SetScript(this);
  }

  std::unique_ptr<ILuaCallable> owned_;
  T* delegate_ = nullptr;  // _delegate
};

}  // namespace Game
