#include "platform/lua/context.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/lua/callback_binding.h"
#include "platform/lua/object.h"

namespace gh::lua {
namespace {

ClassInfo& UpvalueClass(lua_State* L) {
  return *static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Looks `key` (at 2) up in the table of registry reference `ref`; leaves the
// value on top (possibly nil).
void RawFieldOf(lua_State* L, int ref) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  lua_remove(L, -2);
}

// Empties the table at `index`.
void ClearTable(lua_State* L, int index) {
  lua_pushnil(L);
  while (lua_next(L, index)) {
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    lua_pushnil(L);
    lua_rawset(L, index);
  }
}

// Copies every field of the table of registry reference `from` into the
// table at `to`; with `readOnly`, stores false for each instead.
void CopyFields(lua_State* L, int from, int to, bool readOnly = false) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, from);
  int source = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, source)) {
    if (readOnly) {
      lua_pop(L, 1);
      lua_pushboolean(L, 0);
    }
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, to);
  }
  lua_pop(L, 1);
}

// Rebuilds what instances of `cls` find: from the root base down, each
// class's getters, then its class table over them; for writing, false for
// each getter, then its setters over them.
void Flatten(lua_State* L, ClassInfo& cls) {
  std::vector<ClassInfo*> chain;
  for (ClassInfo* c = &cls; c; c = c->base) chain.push_back(c);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.members);
  int members = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.assigns);
  int assigns = lua_gettop(L);
  ClearTable(L, members);
  ClearTable(L, assigns);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    CopyFields(L, (*it)->getters, members);
    CopyFields(L, (*it)->table, members);
    CopyFields(L, (*it)->getters, assigns, true);
    CopyFields(L, (*it)->setters, assigns);
  }
  lua_pop(L, 2);
  cls.flatGeneration = cls.context->generation();
}

// The box of the instance whose __index or __newindex runs. Only boxes carry
// instance metatables, and scripts cannot reach those, so a light check does.
Box* InstanceBox(lua_State* L) {
  auto* box = static_cast<Box*>(lua_touserdata(L, 1));
  if (!box || box->magic != Box::kMagic) luaL_error(L, "host object expected");
  return box;
}

// __index of instances (upvalues: the class, its `members`; the box names
// the same class): the peer's own fields first, then the class chain (a
// getter is called at once), then what the peer inherits through its
// metatable: a peer is often an instance of a Lua class, whose methods the
// hooks call on self.
int InstanceIndex(lua_State* L) {
  Box* box = InstanceBox(L);
  ClassInfo& cls = *box->cls;  // the class whose metatable this is
  if (box->hasPeer) {
    lua_getfenv(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) return 1;
    lua_settop(L, 2);
  }
  if (cls.flatGeneration != cls.context->generation()) Flatten(L, cls);
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(2));
  if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
    const auto& getter = *static_cast<const Accessor*>(lua_touserdata(L, -1));
    return getter.call(L, getter, *box);
  }
  if (!lua_isnil(L, -1)) return 1;
  // Fields scripts stored straight into a class table (rawset) count too.
  lua_pop(L, 1);
  for (ClassInfo* c = &cls; c; c = c->base) {
    RawFieldOf(L, c->table);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
  }
  if (box->hasPeer) {
    lua_settop(L, 2);
    lua_getfenv(L, 1);
    if (lua_getmetatable(L, -1)) {
      lua_pop(L, 1);
      lua_pushvalue(L, 2);
      lua_gettable(L, -2);
      return 1;
    }
  }
  lua_pushnil(L);
  return 1;
}

const char* KeyText(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : luaL_typename(L, index);
}

// __newindex of instances (upvalues: the class, its `assigns`): a property
// setter, else the peer.
int InstanceNewIndex(lua_State* L) {
  Box* box = InstanceBox(L);
  ClassInfo& cls = *box->cls;
  if (cls.flatGeneration != cls.context->generation()) Flatten(L, cls);
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(2));
  if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
    const auto& setter = *static_cast<const Accessor*>(lua_touserdata(L, -1));
    lua_settop(L, 3);
    lua_remove(L, 2);
    return setter.call(L, setter, *box);
  }
  if (lua_type(L, -1) == LUA_TBOOLEAN)
    return luaL_error(L, "property '%s' of %s is read-only", KeyText(L, 2),
                      cls.DisplayName().c_str());
  lua_pop(L, 1);
  if (!box->hasPeer)
    return luaL_error(L, "field or property '%s' does not exist in %s", KeyText(L, 2),
                      cls.DisplayName().c_str());
  lua_getfenv(L, 1);
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_rawset(L, -3);
  return 0;
}

// __tostring of class tables: the class's full name ("Game.GameSocket").
int ClassTableToString(lua_State* L) {
  const std::string& name = UpvalueClass(L).DisplayName();
  lua_pushlstring(L, name.data(), name.size());
  return 1;
}

// __index of class tables: static properties, then members of the bases.
int StaticIndex(lua_State* L) {
  ClassInfo& cls = UpvalueClass(L);
  for (ClassInfo* c = &cls; c; c = c->base) {
    RawFieldOf(L, c->staticGetters);
    if (!lua_isnil(L, -1)) {
      lua_call(L, 0, 1);
      return 1;
    }
    lua_pop(L, 1);
    if (c != &cls) {
      RawFieldOf(L, c->table);
      if (!lua_isnil(L, -1)) return 1;
      lua_pop(L, 1);
    }
  }
  lua_pushnil(L);
  return 1;
}

// __newindex of class tables: static property setters; other fields are
// stored in the table (scripts may add helpers to a class).
int StaticNewIndex(lua_State* L) {
  ClassInfo& cls = UpvalueClass(L);
  for (ClassInfo* c = &cls; c; c = c->base) {
    RawFieldOf(L, c->staticSetters);
    if (!lua_isnil(L, -1)) {
      lua_pushvalue(L, 3);
      lua_call(L, 1, 0);
      return 0;
    }
    lua_pop(L, 1);
    RawFieldOf(L, c->staticGetters);
    if (!lua_isnil(L, -1))
      return luaL_error(L, "property '%s' of %s is read-only", KeyText(L, 2),
                        cls.DisplayName().c_str());
    lua_pop(L, 1);
  }
  lua_settop(L, 3);
  lua_rawset(L, 1);
  Context::Of(L).BindingsChanged();
  return 0;
}

int BoxEq(lua_State* L) {
  Box* a = ToBox(L, 1);
  Box* b = ToBox(L, 2);
  lua_pushboolean(L, a && b && a->identity && a->identity == b->identity);
  return 1;
}

int BoxToString(lua_State* L) {
  Box* box = ToBox(L, 1);
  if (!box) return 0;
  if (!box->Alive())
    lua_pushfstring(L, "%s (destroyed)", box->cls->DisplayName().c_str());
  else
    lua_pushfstring(L, "%s: %p", box->cls->DisplayName().c_str(), box->identity);
  return 1;
}

// Finalisers run once, however often they are called. A finalised userdata
// leaves its live object's handle.
int BoxGc(lua_State* L) {
  Box* box = ToBox(L, 1);
  if (!box || box->finalised) return 0;
  if (box->object && box->Alive()) Context::Of(L).SetHandle(*box->object, box->part, 0);
  box->Finalise();
  return 0;
}

int BoundGc(lua_State* L) {
  auto* header = static_cast<detail::BoundHeader*>(lua_touserdata(L, 1));
  if (header && header->destroy) std::exchange(header->destroy, nullptr)(header);
  return 0;
}

// Scripts see `false` as the metatable of host objects and class tables, and
// cannot replace it.
void Protect(lua_State* L) {
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
}

}  // namespace

// gh.setpeer(object, table or nil): the table whose fields Lua finds when it
// indexes the object (and where it stores new fields).
int PeerSet(lua_State* L) {
  Box* box = ToBox(L, 1);
  if (!box) RaiseTypeError(L, 1, "host object");
  if (lua_isnoneornil(L, 2)) {
    lua_settop(L, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, Context::Of(L).noPeerTable());
    box->hasPeer = false;
  } else {
    luaL_checktype(L, 2, LUA_TTABLE);
    lua_settop(L, 2);
    box->hasPeer = true;
  }
  lua_setfenv(L, 1);
  return 0;
}

int PeerGet(lua_State* L) {
  if (!ToBox(L, 1)) RaiseTypeError(L, 1, "host object");
  lua_getfenv(L, 1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, Context::Of(L).noPeerTable());
  if (lua_rawequal(L, -1, -2))
    lua_pushnil(L);
  else
    lua_pop(L, 1);
  return 1;
}

namespace {

// gh.isnull(value): nil, or a host object that has been destroyed.
int IsNull(lua_State* L) {
  Box* box = ToBox(L, 1);
  lua_pushboolean(L, lua_isnoneornil(L, 1) || (box && !box->Alive()));
  return 1;
}

// (table, key) -> table[key], with metamethods; called protected.
int GetField(lua_State* L) {
  lua_settop(L, 2);
  lua_gettable(L, 1);
  return 1;
}

int NewRef(lua_State* L) {
  lua_newtable(L);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

void SetFunction(lua_State* L, const char* name, lua_CFunction f) {
  lua_pushcfunction(L, f);
  lua_setfield(L, -2, name);
}

}  // namespace

std::string TypeName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}

Context::Context(lua_State* L, std::shared_ptr<StateToken> token)
    : L_(L), token_(std::move(token)), handleKey_(detail::HandleKey(L)) {
  lua_pushlightuserdata(L, this);
  if (luaL_ref(L, LUA_REGISTRYINDEX) != kContextSlot)
    throw std::logic_error("the binding context must take the first registry reference");

  lua_newtable(L);
  noPeer_ = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, GetField);
  getField_ = luaL_ref(L, LUA_REGISTRYINDEX);

  // The metamethods every class shares: Lua 5.1 calls __eq only when both
  // operands have the very same function.
  lua_newtable(L);
  SetFunction(L, "__eq", BoxEq);
  SetFunction(L, "__tostring", BoxToString);
  SetFunction(L, "__gc", BoxGc);
  shared_ = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_newtable(L);
  SetFunction(L, "__gc", BoundGc);
  Protect(L);
  boundMetatable_ = luaL_ref(L, LUA_REGISTRYINDEX);

  // The peer functions, at the global path "gh.setpeer".
  lua_newtable(L);
  SetFunction(L, "setpeer", PeerSet);
  SetFunction(L, "getpeer", PeerGet);
  SetFunction(L, "isnull", IsNull);
  lua_setfield(L, LUA_GLOBALSINDEX, "gh");

  callbackClass_ = &ClassFor(L, typeid(CallbackHolderBase));
  eventClass_ = &ClassFor(L, typeid(EventHolderBase));
  InitCallbackClasses(*this);
}

Context::~Context() = default;

void Context::InitClass(lua_State* L, ClassInfo& info) {
  info.context = this;
  info.getters = NewRef(L);
  info.setters = NewRef(L);
  info.members = NewRef(L);
  info.assigns = NewRef(L);
  info.staticGetters = NewRef(L);
  info.staticSetters = NewRef(L);

  lua_newtable(L);  // the class table, with static access through its metatable
  lua_newtable(L);
  lua_pushlightuserdata(L, &info);
  lua_pushcclosure(L, StaticIndex, 1);
  lua_setfield(L, -2, "__index");
  lua_pushlightuserdata(L, &info);
  lua_pushcclosure(L, StaticNewIndex, 1);
  lua_setfield(L, -2, "__newindex");
  lua_pushlightuserdata(L, &info);
  lua_pushcclosure(L, ClassTableToString, 1);
  lua_setfield(L, -2, "__tostring");
  Protect(L);
  lua_setmetatable(L, -2);
  info.table = luaL_ref(L, LUA_REGISTRYINDEX);

  lua_newtable(L);  // the metatable of instances
  lua_pushlightuserdata(L, &info);
  lua_rawgeti(L, LUA_REGISTRYINDEX, info.members);
  lua_pushcclosure(L, InstanceIndex, 2);
  lua_setfield(L, -2, "__index");
  lua_pushlightuserdata(L, &info);
  lua_rawgeti(L, LUA_REGISTRYINDEX, info.assigns);
  lua_pushcclosure(L, InstanceNewIndex, 2);
  lua_setfield(L, -2, "__newindex");
  Protect(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, shared_);
  for (const char* name : {"__eq", "__tostring", "__gc"}) {
    lua_getfield(L, -1, name);
    lua_setfield(L, -3, name);
  }
  lua_pop(L, 1);
  info.metatable = luaL_ref(L, LUA_REGISTRYINDEX);
}

ClassInfo& Context::ClassFor(lua_State* L, const std::type_info& type) {
  if (ClassInfo* found = FindClass(type)) return *found;
  ClassInfo& info = classes_.emplace_back();
  info.type = &type;
  info.name = TypeName(type);
  InitClass(L, info);
  byType_[std::type_index(type)] = &info;
  return info;
}

ClassInfo* Context::FindClass(const std::type_info& type) const {
  auto it = byType_.find(std::type_index(type));
  return it == byType_.end() ? nullptr : it->second;
}

ClassInfo& Context::StaticClassFor(lua_State* L, const std::string& fullName) {
  auto it = staticByName_.find(fullName);
  if (it != staticByName_.end()) return *it->second;
  ClassInfo& info = classes_.emplace_back();
  info.fullName = fullName;
  info.name = fullName.substr(fullName.rfind('.') + 1);
  info.registered = true;
  InitClass(L, info);
  staticByName_[fullName] = &info;
  return info;
}

const Accessor* Context::AddAccessor(lua_State* L, AccessorFunction call, void* data) {
  luaL_ref(L, LUA_REGISTRYINDEX);  // the bound callable, for the state's life
  return &accessors_.emplace_back(Accessor{call, data});
}

const FunctionInfo* Context::AddFunctionInfo(std::string owner, std::string name,
                                             bool constructor) {
  return &functions_.emplace_back(FunctionInfo{std::move(owner), std::move(name), constructor});
}

Context::CachedObject* Context::FindCached(lua_State* L, const Object& object) {
  auto it = objects_.find(object.InstanceId());
  if (it == objects_.end()) return nullptr;
  if (!it->second.life->alive) {  // an old object's id is never reused, but drop it
    if (it->second.self) luaL_unref(L, LUA_REGISTRYINDEX, it->second.self);
    if (it->second.part) luaL_unref(L, LUA_REGISTRYINDEX, it->second.part);
    objects_.erase(it);
    return nullptr;
  }
  return &it->second;
}

void Context::CacheObject(lua_State* L, const Object& object, bool part, bool handle,
                          const void* partAddress) {
  lua_pushvalue(L, -1);
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  auto [it, added] = objects_.try_emplace(object.InstanceId());
  CachedObject& entry = it->second;
  if (added) {
    entry.object = &object;
    entry.life = object.LifetimeToken();
  }
  int& slot = part ? entry.part : entry.self;
  if (slot) luaL_unref(L, LUA_REGISTRYINDEX, slot);  // a replaced userdata
  slot = ref;
  SetHandle(object, part, handle ? ref : 0, partAddress);
  if (added && objects_.size() >= sweepAt_) SweepObjects(L);
}

void Context::SetHandle(const Object& object, bool part, int ref, const void* partAddress) {
  ScriptHandle& handle = object.scriptHandle();
  if (handle.state != handleKey_) {
    if ((handle.self || handle.part) || !ref) return;  // another state's, or nothing to keep
    handle.state = handleKey_;
    handle.thread = L_;
  }
  if (part) {
    handle.part = ref;
    handle.partAddress = ref ? partAddress : nullptr;
  } else {
    handle.self = ref;
  }
  if (!handle.self && !handle.part) handle = ScriptHandle{};  // free for any state
}

void Context::ForgetHandles() {
  for (auto& [id, entry] : objects_)
    if (entry.life->alive && entry.object->scriptHandle().state == handleKey_)
      entry.object->scriptHandle() = ScriptHandle{};
}

// Drops the userdata of destroyed objects; runs when the cache has doubled
// since the last sweep, so its cost per push stays constant.
void Context::SweepObjects(lua_State* L) {
  for (auto it = objects_.begin(); it != objects_.end();) {
    if (it->second.life->alive) {
      ++it;
    } else {
      if (it->second.self) luaL_unref(L, LUA_REGISTRYINDEX, it->second.self);
      if (it->second.part) luaL_unref(L, LUA_REGISTRYINDEX, it->second.part);
      it = objects_.erase(it);
    }
  }
  sweepAt_ = std::max<size_t>(256, objects_.size() * 2);
}

void Context::SetCallbackKindName(std::type_index kind, std::string name, bool replace) {
  if (replace)
    kindNames_.insert_or_assign(kind, std::move(name));
  else
    kindNames_.try_emplace(kind, std::move(name));
}

const std::string* Context::CallbackKindName(std::type_index kind) const {
  auto it = kindNames_.find(kind);
  return it == kindNames_.end() ? nullptr : &it->second;
}

void Context::RunCloseHooks() {
  while (!closeHooks_.empty()) {
    auto hook = std::move(closeHooks_.back());
    closeHooks_.pop_back();
    try {
      hook();
    } catch (const std::exception& e) {
      logger_.Error("close hook failed: {0}", e.what());
    }
  }
}

}  // namespace gh::lua
