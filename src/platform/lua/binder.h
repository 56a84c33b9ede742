#pragma once
// Registers host classes into a tree of Lua modules (nested global tables).
//
//   gh::lua::Binder b(state);
//   b.Module("Game").StaticClass("GameSocket")
//       .Function("Connect", &ConnectDefault, &ConnectNamed)   // overloads
//       .Event("OnMessageReceived", &GameSocket::OnMessageReceived);
//   b.Module("Game.Fishes").Class<FishScript, Game::InjectableScript>("FishScript")
//       .Function("SetSpeedScale", &FishScript::SetSpeedScale)
//       .Property("SpeedScale", &FishScript::SpeedScale)                 // read-only
//       .Property("Color", &FishScript::GetColor, &FishScript::SetColor);
//   b.Module("System").CallbackKind<bool(int)>("Predicate_int");
//
// A class table holds the class's functions (static and instance alike:
// scripts call static ones with a dot, instance ones with a colon), "New"
// when it has constructors, and reaches static properties and the members
// of its base classes through its metatable. Instances (userdata) find, in
// order: their peer table, then per class up the chain its functions and
// its property getters. Writing a field calls a setter, else stores into
// the peer table, else is an error. A base class may be registered before
// or after the classes derived from it.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/lua/api_signature.h"
#include "platform/lua/callback_binding.h"
#include "platform/lua/context.h"
#include "platform/lua/function.h"
#include "platform/lua/object.h"
#include "platform/lua/ref.h"
#include "platform/lua/state.h"

namespace gh::lua {

class ModuleBuilder;

class Binder {
 public:
  explicit Binder(State& state) : Binder(state.L()) {}
  explicit Binder(lua_State* L) : L_(L), context_(&Context::Of(L)) {}

  lua_State* L() const { return L_; }
  Context& context() const { return *context_; }

  // The global table, and a module by its dotted path ("Game.Billiards"),
  // made when missing.
  ModuleBuilder Root() const;
  ModuleBuilder Module(std::string_view path) const;

 private:
  lua_State* L_;
  Context* context_;
};

namespace detail {

// Pops the value on top of the stack into table[name] (a registry reference).
void SetTableField(lua_State* L, int tableRef, std::string_view name);
void SetTableField(lua_State* L, const TableRef& table, std::string_view name);
// The table at parent[name], made when missing.
TableRef ChildTable(lua_State* L, const TableRef& parent, std::string_view name);
// Names the class and puts its class table at module[name] (merging with a
// table already there, such as a module of the same name).
void PlaceClass(lua_State* L, const TableRef& module, const std::string& modulePath,
                std::string_view name, ClassInfo& info);
// The Lua function "New" of a class: chooses among its constructors.
void PushConstructorDispatch(lua_State* L, ClassInfo& info);

template <class M>
struct MemberPointer;
template <class V, class C>
struct MemberPointer<V C::*> {
  using Class = C;
  using Value = V;
};

template <class P>
constexpr bool kIsVariable = std::is_pointer_v<P> && !std::is_function_v<std::remove_pointer_t<P>>;

// Instance property accessors, called straight from the instances' __index
// and __newindex (context.cpp) with the object at 1, its box, and a setter's
// value at 2. Member pointers and member functions take `self` from the box
// the caller has already found; other callables check their arguments.
template <class F>
Bound<F>& AccessorBound(lua_State* L, const Accessor& accessor) {
  auto& bound = *static_cast<Bound<F>*>(accessor.data);
  if (!bound.header.destroy) RaiseFinalisedFunction(L);
  return bound;
}

template <class C>
C& SelfOf(lua_State* L, Box& box) {
  if (!box.Alive()) RaiseDestroyed(L, box);
  void* p = CastBox(box, typeid(std::remove_const_t<C>));
  if (!p) RaiseObjectTypeError(L, 1, typeid(std::remove_const_t<C>));
  return *static_cast<C*>(p);
}

template <class F, int Arity>
constexpr bool kMemberOfArity = [] {
  if constexpr (std::is_member_function_pointer_v<F>)
    return std::tuple_size_v<typename Callable<F>::ParamTuple> == Arity;
  else
    return false;
}();

template <class G>
int CallGetter(lua_State* L, const Accessor& accessor, Box& box) {
  Bound<G>& bound = AccessorBound<G>(L, accessor);
  return Guarded(L, bound.header.info, [&] {
    if constexpr (std::is_member_object_pointer_v<G>) {
      auto& self = SelfOf<typename MemberPointer<G>::Class>(L, box);
      PushResultValue(L, self.*(bound.f));
      return 1;
    } else if constexpr (kMemberOfArity<G, 0>) {
      auto& self = SelfOf<typename Callable<G>::Self>(L, box);
      return PushResults(L, std::invoke(bound.f, self));
    } else {
      return Invoke(bound.f, L, 1);
    }
  });
}

template <class S>
int CallSetter(lua_State* L, const Accessor& accessor, Box& box) {
  Bound<S>& bound = AccessorBound<S>(L, accessor);
  return Guarded(L, bound.header.info, [&] {
    if constexpr (std::is_member_object_pointer_v<S>) {
      auto& self = SelfOf<typename MemberPointer<S>::Class>(L, box);
      self.*(bound.f) = lua::Check<typename MemberPointer<S>::Value>(L, 2);
    } else if constexpr (kMemberOfArity<S, 1>) {
      auto& self = SelfOf<typename Callable<S>::Self>(L, box);
      using P = std::tuple_element_t<0, typename Callable<S>::ParamTuple>;
      std::invoke(bound.f, self, lua::Check<P>(L, 2));
    } else {
      Invoke(bound.f, L, 1);
    }
    return 0;
  });
}

template <class G>
int CallStaticGetter(lua_State* L) {
  Bound<G>& bound = BoundOf<G>(L);
  return Guarded(L, bound.header.info, [&] {
    if constexpr (kIsVariable<G>) {
      PushResultValue(L, *bound.f);
      return 1;
    } else {
      return Invoke(bound.f, L, 1);
    }
  });
}

template <class S>
int CallStaticSetter(lua_State* L) {
  Bound<S>& bound = BoundOf<S>(L);
  return Guarded(L, bound.header.info, [&] {
    if constexpr (kIsVariable<S>) {
      *bound.f = lua::Check<std::remove_pointer_t<S>>(L, 1);
    } else {
      Invoke(bound.f, L, 1);
    }
    return 0;
  });
}

template <class F>
void PushAccessor(lua_State* L, Context& context, const std::string& owner, std::string_view name,
                  F f, lua_CFunction call) {
  PushBoundData(L, std::move(f), context.AddFunctionInfo(owner, std::string(name)));
  lua_pushcclosure(L, call, 1);
}

// Pushes an instance accessor as a light userdata.
template <class F>
void PushInstanceAccessor(lua_State* L, Context& context, const std::string& owner,
                          std::string_view name, F f, AccessorFunction call) {
  Bound<F>* bound =
      PushBoundData(L, std::move(f), context.AddFunctionInfo(owner, std::string(name)));
  lua_pushlightuserdata(L, const_cast<Accessor*>(context.AddAccessor(L, call, bound)));
}

template <class T, class... A>
std::shared_ptr<T> MakeShared(A... args) {
  return std::make_shared<T>(std::forward<A>(args)...);
}

template <class T, class... A>
bool ConstructorMatches(lua_State* L, int first, int count) {
  return Matches<std::shared_ptr<T> (*)(A...)>(L, first, count);
}

template <class T, class... A>
int ConstructorInvoke(lua_State* L, int first) {
  auto make = &MakeShared<T, A...>;
  return Invoke(make, L, first);
}

}  // namespace detail

// What class tables and static classes share: functions, static
// properties, static events, constants and enumerations.
template <class D>
class MembersBuilder {
 public:
  MembersBuilder(lua_State* L, Context& context, ClassInfo& info)
      : L_(L), context_(&context), info_(&info) {}

  ClassInfo& info() const { return *info_; }
  lua_State* L() const { return L_; }

  // One callable, or several overloads chosen by argument count and types.
  template <class... F>
  D& Function(std::string_view name, F... f) {
    PushFunction(L_, context_->AddFunctionInfo(info_->fullName, std::string(name)),
                 std::move(f)...);
    detail::SetTableField(L_, info_->table, name);
    context_->catalogue().AddMember(
        *info_,
        ApiMember::Callable(std::string(name), MemberKind::Function, {&MakeSignature<F>...}));
    return self();
  }

  // A static property: a getter callable R() or a pointer to a variable
  // (read-only), with a setter callable void(V) or the same pointer.
  template <class G>
  D& StaticProperty(std::string_view name, G getter) {
    detail::PushAccessor(L_, *context_, info_->fullName, name, std::move(getter),
                         &detail::CallStaticGetter<G>);
    detail::SetTableField(L_, info_->staticGetters, name);
    context_->catalogue().AddMember(
        *info_,
        ApiMember::Typed(std::string(name), MemberKind::StaticProperty, PropertyTypeNamer<G>()));
    return self();
  }
  template <class G, class S>
  D& StaticProperty(std::string_view name, G getter, S setter) {
    StaticProperty(name, std::move(getter));
    detail::PushAccessor(L_, *context_, info_->fullName, name, std::move(setter),
                         &detail::CallStaticSetter<S>);
    detail::SetTableField(L_, info_->staticSetters, name);
    context_->catalogue().AddMember(*info_,
                                    ApiMember::Typed(std::string(name), MemberKind::StaticProperty,
                                                     PropertyTypeNamer<G>(), true));
    return self();
  }

  // A static event (an event with static storage, or a singleton's).
  template <class Sig>
  D& Event(std::string_view name, ::gh::Event<Sig>* event) {
    std::string full = info_->fullName + "." + std::string(name);
    auto getter = [event, full](lua_State* L) -> int {
      PushEventObject(L, std::make_shared<EventHolder<Sig>>(*event, full), nullptr, nullptr);
      return 1;
    };
    auto setter = [event, full](lua_State* L) -> int {
      EventHolder<Sig> holder(*event, full);
      AssignEvent(L, holder, 1);
      return 0;
    };
    StaticProperty(name, std::move(getter), std::move(setter));
    context_->catalogue().AddMember(*info_,
                                    ApiMember::Typed(std::string(name), MemberKind::StaticEvent,
                                                     &ApiTypeName<::gh::Callback<Sig>>));
    return self();
  }

  // A constant field.
  template <class V>
  D& Value(std::string_view name, const V& value) {
    lua::Push(L_, value);
    detail::SetTableField(L_, info_->table, name);
    context_->catalogue().AddMember(
        *info_, ApiMember::Constant(std::string(name), &ApiTypeName<V>, ApiValueText(value)));
    return self();
  }

 protected:
  D& self() { return static_cast<D&>(*this); }

  lua_State* L_;
  Context* context_;
  ClassInfo* info_;
};

// A static class: a library of functions and static members.
class StaticClassBuilder : public MembersBuilder<StaticClassBuilder> {
 public:
  using MembersBuilder::MembersBuilder;
};

template <class T>
class ClassBuilder : public MembersBuilder<ClassBuilder<T>> {
  using Base = MembersBuilder<ClassBuilder<T>>;
  using Base::context_;
  using Base::info_;
  using Base::L_;

 public:
  using Base::Base;
  using Base::Event;

  // An instance property: a getter (member function, member pointer, or a
  // callable taking T&), with a setter (member function taking the value,
  // member pointer, or a callable (T&, V)) when writable.
  template <class G>
  ClassBuilder& Property(std::string_view name, G getter) {
    detail::PushInstanceAccessor(L_, *context_, info_->fullName, name, std::move(getter),
                                 &detail::CallGetter<G>);
    detail::SetTableField(L_, info_->getters, name);
    context_->catalogue().AddMember(
        *info_, ApiMember::Typed(std::string(name), MemberKind::Property, PropertyTypeNamer<G>()));
    return *this;
  }
  template <class G, class S>
  ClassBuilder& Property(std::string_view name, G getter, S setter) {
    Property(name, std::move(getter));
    detail::PushInstanceAccessor(L_, *context_, info_->fullName, name, std::move(setter),
                                 &detail::CallSetter<S>);
    detail::SetTableField(L_, info_->setters, name);
    context_->catalogue().AddMember(
        *info_,
        ApiMember::Typed(std::string(name), MemberKind::Property, PropertyTypeNamer<G>(), true));
    return *this;
  }

  // An instance event (a gh::Event member). The event object checks that the
  // object still lives (engine objects) or keeps it alive (value objects).
  template <class Sig, class C>
  ClassBuilder& Event(std::string_view name, ::gh::Event<Sig> C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    std::string full = info_->fullName + "." + std::string(name);
    auto getter = [member, full](lua_State* L) -> int {
      C& self = lua::Check<C&>(L, 1);
      Box* box = ToBox(L, 1);
      PushEventObject(L, std::make_shared<EventHolder<Sig>>(self.*member, full), box->life,
                      box->owner);
      return 1;
    };
    auto setter = [member, full](lua_State* L) -> int {
      C& self = lua::Check<C&>(L, 1);
      EventHolder<Sig> holder(self.*member, full);
      AssignEvent(L, holder, 2);
      return 0;
    };
    Property(name, std::move(getter), std::move(setter));
    context_->catalogue().AddMember(*info_, ApiMember::Typed(std::string(name), MemberKind::Event,
                                                             &ApiTypeName<::gh::Callback<Sig>>));
    return *this;
  }

  // A constructor for "New" (several calls add overloads). The object is a
  // value object owned by Lua (and by host code holding its shared_ptr).
  template <class... A>
  ClassBuilder& Constructor() {
    static_assert(!std::is_base_of_v<Object, T>, "engine objects are created by their world");
    info_->constructors.push_back(
        Overload{&detail::ConstructorMatches<T, A...>, &detail::ConstructorInvoke<T, A...>});
    if (!info_->constructorInfo)
      info_->constructorInfo = context_->AddFunctionInfo(info_->fullName, "New", true);
    detail::PushConstructorDispatch(L_, *info_);
    detail::SetTableField(L_, info_->table, "New");
    context_->catalogue().AddConstructor(*info_, &MakeSignature<std::shared_ptr<T> (*)(A...)>);
    return *this;
  }
};

class ModuleBuilder {
 public:
  ModuleBuilder(lua_State* L, TableRef table, std::string path)
      : L_(L), context_(&Context::Of(L)), table_(std::move(table)), path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  const TableRef& table() const { return table_; }

  // A nested module ("Billiards" in "Game" is "Game.Billiards").
  ModuleBuilder Module(std::string_view name) const {
    return ModuleBuilder(L_, detail::ChildTable(L_, table_, name), Join(name));
  }

  // A class, with its base class when Base is not void (bound as well,
  // before or after this one).
  template <class T, class Base = void>
  ClassBuilder<T> Class(std::string_view name) const {
    ClassInfo& info = context_->ClassFor(L_, typeid(T));
    if constexpr (!std::is_void_v<Base>) {
      static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>);
      info.base = &context_->ClassFor(L_, typeid(Base));
      info.toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
      context_->BindingsChanged();
    }
    detail::PlaceClass(L_, table_, path_, name, info);
    context_->catalogue().AddClass(info, path_, false);
    return ClassBuilder<T>(L_, *context_, info);
  }

  StaticClassBuilder StaticClass(std::string_view name) const {
    ClassInfo& info = context_->StaticClassFor(L_, Join(name));
    detail::PlaceClass(L_, table_, path_, name, info);
    context_->catalogue().AddClass(info, path_, true);
    return StaticClassBuilder(L_, *context_, info);
  }

  // An enumeration: a table of named numbers, with IntToEnum(n).
  template <class E>
  const ModuleBuilder& Enum(std::string_view name,
                            std::initializer_list<std::pair<const char*, E>> values) const {
    return EnumOf<E>(name, values);
  }
  // The same from a table the host keeps for itself (it reads the names too).
  template <class E>
  const ModuleBuilder& Enum(std::string_view name,
                            std::span<const std::pair<std::string_view, E>> values) const {
    return EnumOf<E>(name, values);
  }

  // The factory of a callback kind: name(f [, self]) in Lua.
  template <class Sig>
  const ModuleBuilder& CallbackKind(std::string_view name) const {
    return CallbackKind(name, MakeCallbackKind<Sig>());
  }
  // The factory of a kind made by MakeCallbackKind (the delegate register's).
  const ModuleBuilder& CallbackKind(std::string_view name, const CallbackKindOps& kind) const;

  template <class... F>
  const ModuleBuilder& Function(std::string_view name, F... f) const {
    PushFunction(L_, context_->AddFunctionInfo(path_, std::string(name)), std::move(f)...);
    detail::SetTableField(L_, table_, name);
    context_->catalogue().AddModuleMember(
        path_,
        ApiMember::Callable(std::string(name), MemberKind::Function, {&MakeSignature<F>...}));
    return *this;
  }

  template <class V>
  const ModuleBuilder& Value(std::string_view name, const V& value) const {
    lua::Push(L_, value);
    detail::SetTableField(L_, table_, name);
    context_->catalogue().AddModuleMember(
        path_, ApiMember::Constant(std::string(name), &ApiTypeName<V>, ApiValueText(value)));
    return *this;
  }

 private:
  std::string Join(std::string_view name) const {
    return path_.empty() ? std::string(name) : path_ + "." + std::string(name);
  }

  template <class E, class Values>
  const ModuleBuilder& EnumOf(std::string_view name, const Values& values) const {
    StaticClassBuilder e = StaticClass(name);
    context_->catalogue().MarkEnum(e.info(), typeid(E));
    for (const auto& [key, value] : values) e.Value(key, value);
    e.Function("IntToEnum", [](std::underlying_type_t<E> n) { return n; });
    return *this;
  }

  lua_State* L_;
  Context* context_;
  TableRef table_;
  std::string path_;
};

inline ModuleBuilder Binder::Root() const {
  lua_pushvalue(L_, LUA_GLOBALSINDEX);
  TableRef globals = TableRef::FromStack(L_, -1);
  lua_pop(L_, 1);
  return ModuleBuilder(L_, std::move(globals), "");
}

inline ModuleBuilder Binder::Module(std::string_view path) const {
  ModuleBuilder m = Root();
  while (!path.empty()) {
    size_t dot = path.find('.');
    m = m.Module(path.substr(0, dot));
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  }
  return m;
}

}  // namespace gh::lua
