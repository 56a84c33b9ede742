#include "platform/lua/binder.h"

namespace gh::lua::detail {
namespace {

int ConstructorDispatch(lua_State* L) {
  ClassInfo& info = *static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  int count = lua_gettop(L);
  for (const Overload& candidate : info.constructors)
    if (candidate.matches(L, 1, count))
      return Guarded(L, info.constructorInfo, [&] { return candidate.invoke(L, 1); });
  RaiseInvalidConstructorArguments(L, info.fullName);
}

}  // namespace

void SetTableField(lua_State* L, int tableRef, std::string_view name) {
  Context::Of(L).BindingsChanged();
  lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

void SetTableField(lua_State* L, const TableRef& table, std::string_view name) {
  SetTableField(L, table.ref(), name);
}

TableRef ChildTable(lua_State* L, const TableRef& parent, std::string_view name) {
  parent.Push(L);
  lua_pushlstring(L, name.data(), name.size());
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  TableRef child = TableRef::FromStack(L, -1);
  lua_pop(L, 2);
  return child;
}

void PlaceClass(lua_State* L, const TableRef& module, const std::string& modulePath,
                std::string_view name, ClassInfo& info) {
  info.name = std::string(name);
  info.fullName = modulePath.empty() ? info.name : modulePath + "." + info.name;
  info.registered = true;
  Context::Of(L).ForgetHandles();  // objects pushed before may now show this class

  module.Push(L);
  int moduleIndex = lua_gettop(L);
  lua_pushlstring(L, name.data(), name.size());
  lua_rawget(L, moduleIndex);
  lua_rawgeti(L, LUA_REGISTRYINDEX, info.table);
  int classTable = lua_gettop(L);
  if (lua_istable(L, classTable - 1) && !lua_rawequal(L, classTable - 1, classTable)) {
    // A table is there already (a module of the same name): it becomes the
    // class table, with the class's members copied in and its metatable.
    int existing = classTable - 1;
    lua_pushnil(L);
    while (lua_next(L, classTable)) {
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      lua_rawset(L, existing);
    }
    lua_getmetatable(L, classTable);
    lua_setmetatable(L, existing);
    luaL_unref(L, LUA_REGISTRYINDEX, info.table);
    lua_pushvalue(L, existing);
    info.table = luaL_ref(L, LUA_REGISTRYINDEX);
  } else {
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, classTable);
    lua_rawset(L, moduleIndex);
  }
  lua_settop(L, moduleIndex - 1);
}

void PushConstructorDispatch(lua_State* L, ClassInfo& info) {
  lua_pushlightuserdata(L, &info);
  lua_pushcclosure(L, ConstructorDispatch, 1);
}

}  // namespace gh::lua::detail

namespace gh::lua {

const ModuleBuilder& ModuleBuilder::CallbackKind(std::string_view name,
                                                 const CallbackKindOps& kind) const {
  // Kinds may share a signature (System.Action, Tweening.TweenCallback): the
  // standard library's generic name reads best where only the signature is
  // known (a parameter, a callback the host pushes).
  context_->SetCallbackKindName(kind.kind, Join(name), path_ == "System");
  const ApiCallbackKind& record =
      context_->catalogue().AddCallbackKind(path_, name, kind.kind, kind.signature);
  lua_pushlightuserdata(L_, const_cast<std::string*>(&record.fullName));
  lua_pushcclosure(L_, kind.factory, 1);
  detail::SetTableField(L_, table_, name);
  return *this;
}

}  // namespace gh::lua
