#pragma once
// Bound operations: any callable becomes a Lua C closure whose body checks
// its arguments, calls, pushes the results and returns their count, inside
// Guarded (exceptions become Lua errors).
//
// - A member function takes `self` from argument 1 (colon calls), the rest
//   after it; any other callable takes its parameters from argument 1.
// - A parameter of type lua_State* receives the state and takes no argument.
// - A callable `int(lua_State*)` is a raw Lua C function: it does its own
//   stack work and returns its result count.
// - Results: void gives none; std::tuple gives one result per element (out
//   parameters come back this way); a reference to a bound class pushes the
//   object by reference; anything else is pushed as a value.
// - Several callables under one name are overloads, chosen by argument count
//   and the type test of every argument; none fits: "invalid arguments to
//   method: <Class full name>.<name>".
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/lua/guard.h"
#include "platform/lua/object.h"
#include "platform/lua/stack.h"

namespace gh::lua {

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class... P>
struct ParamList {
  static constexpr bool kInjected[sizeof...(P) + 1] = {std::is_same_v<Bare<P>, lua_State*>...,
                                                       false};
  static constexpr bool kOptional[sizeof...(P) + 1] = {IsOptional<Bare<P>>::value..., false};
  static constexpr int Offset(size_t i) {
    int n = 0;
    for (size_t j = 0; j < i; ++j) n += kInjected[j] ? 0 : 1;
    return n;
  }
  static constexpr int kLuaCount = Offset(sizeof...(P));
  // Arguments that must be present: up to the last one that is not optional.
  static constexpr int Required() {
    int required = 0, position = 0;
    for (size_t j = 0; j < sizeof...(P); ++j) {
      if (kInjected[j]) continue;
      ++position;
      if (!kOptional[j]) required = position;
    }
    return required;
  }
};

template <class R, class S, bool Member, class... P>
struct CallableBase {
  using Result = R;
  using Self = S;  // the class of `self` for member functions
  using Params = ParamList<P...>;
  using ParamTuple = std::tuple<P...>;
  static constexpr bool kMember = Member;
  static constexpr int kLuaCount = Params::kLuaCount + (Member ? 1 : 0);
  static constexpr int kRequired = Params::Required() + (Member ? 1 : 0);
};

template <class F, class = void>
struct Callable;
template <class R, class... P>
struct Callable<R (*)(P...)> : CallableBase<R, void, false, P...> {};
template <class R, class... P>
struct Callable<R (*)(P...) noexcept> : CallableBase<R, void, false, P...> {};
template <class R, class C, class... P>
struct Callable<R (C::*)(P...)> : CallableBase<R, C, true, P...> {};
template <class R, class C, class... P>
struct Callable<R (C::*)(P...) const> : CallableBase<R, const C, true, P...> {};
template <class R, class C, class... P>
struct Callable<R (C::*)(P...) noexcept> : CallableBase<R, C, true, P...> {};
template <class R, class C, class... P>
struct Callable<R (C::*)(P...) const noexcept> : CallableBase<R, const C, true, P...> {};

// Lambdas and other function objects: their call operator, without `self`.
template <class M>
struct CallOperator;
template <class R, class C, class... P>
struct CallOperator<R (C::*)(P...)> : CallableBase<R, void, false, P...> {};
template <class R, class C, class... P>
struct CallOperator<R (C::*)(P...) const> : CallableBase<R, void, false, P...> {};
template <class R, class C, class... P>
struct CallOperator<R (C::*)(P...) noexcept> : CallableBase<R, void, false, P...> {};
template <class R, class C, class... P>
struct CallOperator<R (C::*)(P...) const noexcept> : CallableBase<R, void, false, P...> {};
template <class F>
struct Callable<F, std::void_t<decltype(&F::operator())>> : CallOperator<decltype(&F::operator())> {
};

// int(lua_State*): a raw Lua C function (or a lambda of that signature).
template <class F>
constexpr bool kIsRaw =
    std::is_same_v<typename Callable<std::decay_t<F>>::ParamTuple, std::tuple<lua_State*>>&&
        std::is_same_v<typename Callable<std::decay_t<F>>::Result, int>;

template <class P>
decltype(auto) Fetch(lua_State* L, int index) {
  if constexpr (std::is_same_v<Bare<P>, lua_State*>)
    return L;
  else
    return lua::Check<P>(L, index);
}

template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};

// Pushes one result: references to bound classes by reference.
template <class R>
void PushResultValue(lua_State* L, R&& r) {
  if constexpr (std::is_lvalue_reference_v<R&&> && BoundClass<R>) {
    lua::PushReference(L, r);
  } else {
    lua::Push(L, std::forward<R>(r));
  }
}

template <class R>
int PushResults(lua_State* L, R&& r) {
  if constexpr (IsTuple<Bare<R>>::value) {
    std::apply([L](auto&&... x) { (PushResultValue(L, std::forward<decltype(x)>(x)), ...); },
               std::forward<R>(r));
    return static_cast<int>(std::tuple_size_v<Bare<R>>);
  } else {
    PushResultValue(L, std::forward<R>(r));
    return 1;
  }
}

template <class F, size_t... I>
int InvokeWith(F& f, lua_State* L, int first, std::index_sequence<I...>) {
  using C = Callable<F>;
  using Params = typename C::Params;
  using Tuple = typename C::ParamTuple;
  constexpr int selfCount = C::kMember ? 1 : 0;
  auto call = [&]() -> decltype(auto) {
    if constexpr (C::kMember) {
      auto& self = lua::Check<typename C::Self&>(L, first);
      return std::invoke(
          f, self,
          Fetch<std::tuple_element_t<I, Tuple>>(L, first + selfCount + Params::Offset(I))...);
    } else {
      return std::invoke(f, Fetch<std::tuple_element_t<I, Tuple>>(L, first + Params::Offset(I))...);
    }
  };
  if constexpr (std::is_void_v<typename C::Result>) {
    call();
    return 0;
  } else {
    return PushResults(L, call());
  }
}

// Calls f with the Lua arguments from `first`; returns the result count.
template <class F>
int Invoke(F& f, lua_State* L, int first) {
  if constexpr (kIsRaw<F>) {
    return f(L);
  } else {
    using C = Callable<F>;
    return InvokeWith(f, L, first,
                      std::make_index_sequence<std::tuple_size_v<typename C::ParamTuple>>{});
  }
}

template <class F, size_t... I>
bool MatchesWith(lua_State* L, int first, int count, std::index_sequence<I...>) {
  using C = Callable<F>;
  using Params = typename C::Params;
  using Tuple = typename C::ParamTuple;
  if (count < C::kRequired || count > C::kLuaCount) return false;
  constexpr int selfCount = C::kMember ? 1 : 0;
  if constexpr (C::kMember) {
    if (!lua::Is<typename C::Self&>(L, first)) return false;
  }
  [[maybe_unused]] auto fits = [&](auto tag, int index) {
    using P = typename decltype(tag)::type;
    if constexpr (std::is_same_v<Bare<P>, lua_State*>)
      return true;
    else
      return lua::Is<P>(L, index);
  };
  return (fits(std::type_identity<std::tuple_element_t<I, Tuple>>{},
               first + selfCount + Params::Offset(I)) &&
          ...);
}

// Whether the `count` Lua arguments from `first` fit f's parameters.
template <class F>
bool Matches(lua_State* L, int first, int count) {
  if constexpr (kIsRaw<F>) {
    return true;
  } else {
    using C = Callable<F>;
    return MatchesWith<F>(L, first, count,
                          std::make_index_sequence<std::tuple_size_v<typename C::ParamTuple>>{});
  }
}

// The userdata upvalue of a bound closure: its names and the callable.
// `destroy` destroys the callable (the header stays) and is null once it ran.
struct BoundHeader {
  void (*destroy)(void*) = nullptr;
  const FunctionInfo* info = nullptr;
};
[[noreturn]] void RaiseFinalisedFunction(lua_State* L);
template <class F>
struct Bound {
  BoundHeader header;
  F f;
};
template <class... F>
struct OverloadSet {
  std::tuple<F...> candidates;
};

// Pushes the userdata that holds `f` (with the shared finaliser metatable).
void SetBoundFinalizer(lua_State* L);
template <class F>
Bound<F>* PushBoundData(lua_State* L, F f, const FunctionInfo* info) {
  void* memory = lua_newuserdata(L, sizeof(Bound<F>));
  auto* bound = new (memory) Bound<F>{
      {[](void* p) { std::destroy_at(&static_cast<Bound<F>*>(p)->f); }, info}, std::move(f)};
  SetBoundFinalizer(L);
  return bound;
}

template <class F>
Bound<F>& BoundOf(lua_State* L) {
  auto* bound = static_cast<Bound<F>*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (!bound->header.destroy) RaiseFinalisedFunction(L);
  return *bound;
}

template <class F>
int CallBound(lua_State* L) {
  Bound<F>& bound = BoundOf<F>(L);
  return Guarded(L, bound.header.info, [&] { return Invoke(bound.f, L, 1); });
}

template <size_t I, class... F>
int TryOverloads(std::tuple<F...>& candidates, lua_State* L, int count, const FunctionInfo* info) {
  if constexpr (I == sizeof...(F)) {
    RaiseInvalidArguments(L, info->owner, info->name);
  } else {
    using G = std::tuple_element_t<I, std::tuple<F...>>;
    if (Matches<G>(L, 1, count)) return Invoke(std::get<I>(candidates), L, 1);
    return TryOverloads<I + 1>(candidates, L, count, info);
  }
}

template <class... F>
int CallOverloads(lua_State* L) {
  Bound<OverloadSet<F...>>& bound = BoundOf<OverloadSet<F...>>(L);
  return Guarded(L, bound.header.info, [&] {
    return TryOverloads<0>(bound.f.candidates, L, lua_gettop(L), bound.header.info);
  });
}

}  // namespace detail

// Pushes a Lua function that runs `f` (one callable) or chooses among
// several overloads.
template <class... F>
void PushFunction(lua_State* L, const FunctionInfo* info, F... f) {
  static_assert(sizeof...(F) >= 1);
  if constexpr (sizeof...(F) == 1) {
    (detail::PushBoundData(L, std::move(f), info), ...);
    lua_pushcclosure(L, &detail::CallBound<F...>, 1);
  } else {
    detail::PushBoundData(L, detail::OverloadSet<F...>{std::tuple<F...>(std::move(f)...)}, info);
    lua_pushcclosure(L, &detail::CallOverloads<F...>, 1);
  }
}

// Raises "invalid arguments to method: ..." for the bound operation running
// now (inside a raw function bound through this layer).
[[noreturn]] void RaiseInvalidArgumentsHere(lua_State* L);

}  // namespace gh::lua
