/*
 * Makes and reuses the userdata that stand for host objects in Lua. The engine object and part
 * pushes first ask the context for a cached userdata, so a repeated push can give scripts the same
 * one, and fall back to PushBox and a new cache entry. Each of these pushes leaves one userdata on
 * the stack.
 */
#include "platform/lua/object.h"

#include <new>

namespace gh::lua {

void PushBox(lua_State* L, ClassInfo& cls, void* ptr, const void* identity,
             std::shared_ptr<Lifetime> life, std::shared_ptr<void> owner) {
  void* memory = lua_newuserdata(L, sizeof(Box));
  // Lua hands out raw memory, so the Box is constructed in place before its shared pointers are
  // assigned. The metatable comes last, so that no metamethod meets an unfilled box.
  auto* box = new (memory) Box;
  box->cls = &cls;
  box->ptr = ptr;
  box->identity = identity;
  box->life = std::move(life);
  box->owner = std::move(owner);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
  lua_setmetatable(L, -2);
  // Lua 5.1 gives a new userdata the running function's environment; this shared table replaces it
  // until a peer is set.
  lua_rawgeti(L, LUA_REGISTRYINDEX, Context::Of(L).noPeerTable());
  lua_setfenv(L, -2);
}

ClassInfo* ClassToPush(Context& context, const std::type_info& type,
                       const std::type_info& dynamicType) {
  // A registered dynamic class wins, so a Derived passed as Base is pushed as Derived. Otherwise
  // the static class is used, and the result is null, after a log entry, when that is unbound too.
  if (dynamicType != type)
    if (ClassInfo* dynamic = context.FindClass(dynamicType); dynamic && dynamic->registered)
      return dynamic;
  if (ClassInfo* found = context.FindClass(type)) return found;
  context.logger().Error("cannot push an object of unbound class {0}", TypeName(type));
  return nullptr;
}

void PushEngineObject(lua_State* L, Context& context, ClassInfo& cls, void* ptr,
                      const void* identity, const Object& object, bool exact) {
  if (Context::CachedObject* cached = context.FindCached(L, object); cached && cached->self) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cached->self);
    Box* box = ToBox(L, -1);
    if (box->finalised) {
      // A script ran the userdata's finaliser by hand: a new userdata takes
      // its place, with its peer.
      lua_getfenv(L, -1);
      bool peer = box->hasPeer;
      PushBox(L, cls, ptr, identity, object.LifetimeToken(), nullptr);
      Box* fresh = ToBox(L, -1);
      fresh->hasPeer = peer;
      fresh->object = &object;
      // The stack goes from old, peer, fresh to old, fresh, peer; lua_setfenv then pops the peer
      // and lua_remove drops the old userdata, so fresh is on top when it is cached.
      lua_insert(L, -2);
      lua_setfenv(L, -2);
      lua_remove(L, -2);
      context.CacheObject(L, object, false, exact);
      return;
    }
    // Pushed before as a base class: from now on it is the more derived one.
    if (box->cls != &cls && cls.IsA(box->cls)) {
      box->cls = &cls;
      box->ptr = ptr;
      lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
      lua_setmetatable(L, -2);
    }
    if (exact && box->cls == &cls) context.SetHandle(object, false, cached->self);
    return;
  }
  PushBox(L, cls, ptr, identity, object.LifetimeToken(), nullptr);
  ToBox(L, -1)->object = &object;
  context.CacheObject(L, object, false, exact);
}

void PushPart(lua_State* L, Context& context, ClassInfo& cls, void* ptr, const void* identity,
              const Object& owner) {
  if (Context::CachedObject* cached = context.FindCached(L, owner); cached && cached->part) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cached->part);
    Box* box = ToBox(L, -1);
    // The cache entry has one part slot per owner, so the identity must match before the userdata
    // is reused.
    if (box && !box->finalised && box->identity == identity) {
      context.SetHandle(owner, true, cached->part, identity);
      return;
    }
    lua_pop(L, 1);  // another part of the same object, or finalised: a new one replaces it
  }
  PushBox(L, cls, ptr, identity, owner.LifetimeToken(), nullptr);
  Box* box = ToBox(L, -1);
  box->object = &owner;
  box->part = true;
  context.CacheObject(L, owner, true, true, identity);
}

std::string ClassDisplayName(lua_State* L, const std::type_info& type) {
  // An unbound type falls back to its C++ type name, so the error still names something.
  if (ClassInfo* found = Context::Of(L).FindClass(type)) return found->DisplayName();
  return TypeName(type);
}

void RaiseObjectTypeError(lua_State* L, int index, const std::type_info& type) {
  std::string name = ClassDisplayName(L, type);
  RaiseTypeError(L, index, name.c_str());
}

void RaiseDestroyed(lua_State* L, const Box& box) {
  // Takes the name from the class, not through box.ptr, whose object is gone.
  luaL_error(L, "attempt to use a destroyed %s", box.cls->DisplayName().c_str());
  std::terminate();
}

}  // namespace gh::lua
