#pragma once
// Host objects as userdata.
//
// Each userdata holds a Box: the object's bound class, a pointer of that
// class, and what keeps the pointer valid:
//   - engine objects (gh::Object: game objects, components, behaviours) are
//     referenced, never owned; the box keeps the object's lifetime token and
//     raises "attempt to use a destroyed <Class>" once it is gone. One live
//     engine object has one userdata in a state, so the peer table attached
//     to it (gh.setpeer) stays with the object; the object's ScriptHandle
//     keeps it for the next push;
//   - value objects (made by "New", or pushed as std::shared_ptr) are owned
//     by the userdata, shared with host code holding the same shared_ptr;
//   - other raw pointers (process-wide singletons) are referenced as they
//     are, and must outlive the state; parts of an engine object (a
//     transform: PartOfObject) have one userdata too, with their owner's
//     lifetime; other parts may name it (ClassInfo::ownerLifetime).
// Every userdata has an environment table: the shared empty one, or its peer.
//
// As arguments: T& (an object is required), T* (nil gives null),
// std::shared_ptr<T> (value objects only), gh::ObjectRef<T>.
#include <concepts>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "platform/engine/object.h"
#include "platform/lua/context.h"
#include "platform/lua/stack.h"

namespace gh::lua {

struct Box {
  static constexpr std::uint32_t kMagic = 0x6768426fu;
  std::uint32_t magic = kMagic;
  bool finalised = false;          // its __gc ran: it holds nothing any more
  bool hasPeer = false;            // its environment is a peer, not the shared empty table
  bool part = false;               // the part of `object` (a transform of its game object)
  const Object* object = nullptr;  // the engine object it stands for, or is part of
  ClassInfo* cls = nullptr;
  void* ptr = nullptr;             // a pointer of cls's C++ type
  const void* identity = nullptr;  // address of the whole object, for __eq
  std::shared_ptr<Lifetime> life;  // engine objects
  std::shared_ptr<void> owner;     // value objects

  bool Alive() const { return !finalised && (!life || life->alive); }
  // The box's __gc: drops what it holds, once. Lua frees the memory without
  // running a destructor, and a script may call __gc again or use the box.
  void Finalise() {
    if (finalised) return;
    finalised = true;
    ptr = nullptr;
    identity = nullptr;
    life.reset();
    owner.reset();
  }
};

// The box at `index`, or null when the value is not a host object.
inline Box* ToBox(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(Box)) return nullptr;
  auto* box = static_cast<Box*>(lua_touserdata(L, index));
  return box->magic == Box::kMagic ? box : nullptr;
}

// The box's pointer converted to `target` (a class of the box or one of its
// bases); null when the box holds no such class.
inline void* CastBox(const Box& box, const std::type_info& target) {
  void* p = box.ptr;
  for (const ClassInfo* c = box.cls; c && p; c = c->base) {
    if (c->type && *c->type == target) return p;
    if (!c->base) break;
    p = c->toBase(p);
  }
  return nullptr;
}

// Pushes a new userdata for the object (no cache lookup).
void PushBox(lua_State* L, ClassInfo& cls, void* ptr, const void* identity,
             std::shared_ptr<Lifetime> life, std::shared_ptr<void> owner);
// The class to push an object of static type `type` and dynamic type
// `dynamicType` as: the dynamic one when bound, else the static one; null
// when neither is known (logged).
ClassInfo* ClassToPush(Context& context, const std::type_info& type,
                       const std::type_info& dynamicType);
// Pushes the object's one userdata, making it on first use (the slow path
// of PushReference). `exact`: cls is the object's own class.
void PushEngineObject(lua_State* L, Context& context, ClassInfo& cls, void* ptr,
                      const void* identity, const Object& object, bool exact);
// The same for the part of an engine object (a game object's transform).
void PushPart(lua_State* L, Context& context, ClassInfo& cls, void* ptr, const void* identity,
              const Object& owner);
// The display name of a C++ type in this state (its bound full name if any).
std::string ClassDisplayName(lua_State* L, const std::type_info& type);
[[noreturn]] void RaiseObjectTypeError(lua_State* L, int index, const std::type_info& type);
// gh.setpeer(object, table or nil) and gh.getpeer(object) as Lua C functions.
int PeerSet(lua_State* L);
int PeerGet(lua_State* L);
[[noreturn]] void RaiseDestroyed(lua_State* L, const Box& box);

// A class that is part of an engine object without being one, and names it
// (a transform and its game object): it shares the object's lifetime and its
// one userdata is kept with the object's.
template <class T>
concept PartOfObject = !std::is_base_of_v<Object, T> && requires(const T& part) {
  { part.gameObject() } -> std::convertible_to<const Object&>;
};

namespace detail {

template <class T>
const std::type_info& DynamicType(const T& object) {
  if constexpr (std::is_polymorphic_v<T>)
    return typeid(object);
  else
    return typeid(T);
}

// The address of the most derived object when T is polymorphic, else the
// pointer itself: the pointer to store for a box of the dynamic class.
template <class T>
void* MostDerived(T* p) {
  if constexpr (std::is_polymorphic_v<T>)
    return const_cast<void*>(dynamic_cast<const void*>(p));
  else
    return const_cast<std::remove_const_t<T>*>(p);
}

// The fast path: the userdata kept in the object's handle for this state.
// A handle is only set while its userdata holds the object as its most
// derived bound class and has not been finalised (object.cpp), so it is
// pushed as it is; a part's, when it is this part.
inline const void* HandleKey(lua_State* L) {
  void* key = nullptr;
  lua_getallocf(L, &key);  // the allocator's data pointer: one per state (state.cpp)
  return key;
}
// Whether the handle is L's state's. The main thread is compared first: it
// is where hooks, callbacks and events push from, and the test costs no call
// (a live state's main thread address is its own while it holds handles).
inline bool HandleOf(const ScriptHandle& handle, lua_State* L) {
  return handle.thread == L || handle.state == HandleKey(L);
}

// Finds or makes the userdata: the way taken when the handle has none.
template <class U>
[[gnu::noinline]] void PushReferenceSlow(lua_State* L, U* object) {
  Context& context = Context::Of(L);
  const std::type_info& dynamicType = DynamicType<U>(*object);
  ClassInfo* cls = ClassToPush(context, typeid(U), dynamicType);
  if (!cls) {
    lua_pushnil(L);
    return;
  }
  void* stored =
      (cls->type && *cls->type == typeid(U)) ? static_cast<void*>(object) : MostDerived(object);
  const void* identity = MostDerived(object);
  if constexpr (std::is_base_of_v<Object, U>) {
    PushEngineObject(L, context, *cls, stored, identity, static_cast<const Object&>(*object),
                     cls->type && *cls->type == dynamicType);
  } else if constexpr (PartOfObject<U>) {
    PushPart(L, context, *cls, stored, identity, static_cast<const Object&>(object->gameObject()));
  } else {
    PushBox(L, *cls, stored, identity, cls->ownerLifetime ? cls->ownerLifetime(stored) : nullptr,
            nullptr);
  }
}

template <class T>
inline void PushReference(lua_State* L, T* p) {
  using U = std::remove_const_t<T>;
  if (!p) {
    lua_pushnil(L);
    return;
  }
  U* object = const_cast<U*>(p);
  if constexpr (std::is_base_of_v<Object, U>) {
    const ScriptHandle& handle = static_cast<const Object&>(*object).scriptHandle();
    if (handle.self && HandleOf(handle, L)) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, handle.self);
      return;
    }
  } else if constexpr (PartOfObject<U>) {
    const ScriptHandle& handle = static_cast<const Object&>(object->gameObject()).scriptHandle();
    if (handle.part && handle.partAddress == MostDerived(object) && HandleOf(handle, L)) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, handle.part);
      return;
    }
  }
  PushReferenceSlow(L, object);
}

template <class T>
void PushShared(lua_State* L, std::shared_ptr<T> p) {
  using U = std::remove_const_t<T>;
  if (!p) {
    lua_pushnil(L);
    return;
  }
  static_assert(!std::is_base_of_v<Object, U>,
                "engine objects are owned by their world, not by Lua");
  U* object = const_cast<U*>(p.get());
  ClassInfo* cls = ClassToPush(Context::Of(L), typeid(U), DynamicType<U>(*object));
  if (!cls) {
    lua_pushnil(L);
    return;
  }
  void* stored =
      (cls->type && *cls->type == typeid(U)) ? static_cast<void*>(object) : MostDerived(object);
  PushBox(L, *cls, stored, MostDerived(object), nullptr, std::const_pointer_cast<U>(std::move(p)));
}

// The object at `index` as a T*; raises on a wrong type or a destroyed object.
template <class T>
T* CheckPointer(lua_State* L, int index, bool allowNil) {
  if (allowNil && lua_isnoneornil(L, index)) return nullptr;
  Box* box = ToBox(L, index);
  if (box && !box->Alive()) RaiseDestroyed(L, *box);
  void* p = box ? CastBox(*box, typeid(T)) : nullptr;
  if (!p) RaiseObjectTypeError(L, index, typeid(T));
  return static_cast<T*>(p);
}

template <class T>
T* GetPointer(lua_State* L, int index) {
  Box* box = ToBox(L, index);
  if (!box || !box->Alive()) return nullptr;
  return static_cast<T*>(CastBox(*box, typeid(T)));
}

}  // namespace detail

// Bound host classes (every class type without a specialisation of its own).
template <class T, class Enable>
struct Type {
  static constexpr bool isObject = true;
  static bool Is(lua_State* L, int i) {
    Box* box = ToBox(L, i);
    return box && CastBox(*box, typeid(T));
  }
  static T& Check(lua_State* L, int i) { return *detail::CheckPointer<T>(L, i, false); }
  static T* Get(lua_State* L, int i) { return detail::GetPointer<T>(L, i); }
  // Engine objects are pushed by reference; other classes by copy (a value object).
  static void Push(lua_State* L, const T& v) {
    if constexpr (std::is_base_of_v<Object, T>) {
      detail::PushReference(L, &v);
    } else {
      detail::PushShared(L, std::make_shared<T>(v));
    }
  }
  static void Push(lua_State* L, T&& v) {
    if constexpr (std::is_base_of_v<Object, T>) {
      detail::PushReference(L, &v);
    } else {
      detail::PushShared(L, std::make_shared<T>(std::move(v)));
    }
  }
};

template <class T>
struct Type<T*, std::enable_if_t<std::is_class_v<T>>> {
  static bool Is(lua_State* L, int i) {
    return lua_isnoneornil(L, i) || Type<std::remove_const_t<T>>::Is(L, i);
  }
  static T* Check(lua_State* L, int i) {
    return detail::CheckPointer<std::remove_const_t<T>>(L, i, true);
  }
  static T* Get(lua_State* L, int i) { return detail::GetPointer<std::remove_const_t<T>>(L, i); }
  static void Push(lua_State* L, T* p) { detail::PushReference(L, p); }
};

template <class T>
struct Type<std::shared_ptr<T>> {
  static bool Is(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return true;
    Box* box = ToBox(L, i);
    return box && box->owner && CastBox(*box, typeid(T));
  }
  static std::shared_ptr<T> Check(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return nullptr;
    T* p = detail::CheckPointer<T>(L, i, false);
    Box* box = ToBox(L, i);
    if (!box->owner)
      luaL_argerror(L, i, "a value object is required (this object is not owned by Lua)");
    return std::shared_ptr<T>(box->owner, p);
  }
  static std::shared_ptr<T> Get(lua_State* L, int i) {
    Box* box = ToBox(L, i);
    T* p = box && box->owner ? static_cast<T*>(CastBox(*box, typeid(T))) : nullptr;
    return p ? std::shared_ptr<T>(box->owner, p) : nullptr;
  }
  static void Push(lua_State* L, std::shared_ptr<T> p) { detail::PushShared(L, std::move(p)); }
};

template <class T>
struct Type<ObjectRef<T>> {
  static bool Is(lua_State* L, int i) { return Type<T*>::Is(L, i); }
  static ObjectRef<T> Check(lua_State* L, int i) {
    return ObjectRef<T>(detail::CheckPointer<T>(L, i, true));
  }
  static ObjectRef<T> Get(lua_State* L, int i) { return ObjectRef<T>(detail::GetPointer<T>(L, i)); }
  static void Push(lua_State* L, const ObjectRef<T>& r) { detail::PushReference(L, r.Get()); }
};

// Pushes a host object by reference (what a bound operation returning T& gives).
template <class T>
void PushReference(lua_State* L, T& object) {
  detail::PushReference(L, &object);
}

template <class T>
concept BoundClass = requires {
  Type<Bare<T>>::isObject;
};

}  // namespace gh::lua
