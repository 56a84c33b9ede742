/*
 * Gives callback and event userdata their behaviour in Lua: calling, adding, removing, assigning
 * and printing. Each entry point first turns a stack value into its holder through the value's
 * box, then lets the virtual methods of the holder do the typed work, so nothing here depends on a
 * signature. Adding and removing meet in the identity of a callback, which CallbackIdOf derives
 * from the Lua value. InitCallbackClasses installs the functions and needs the tables of both
 * classes to be in the registry already.
 */
#include "platform/lua/callback_binding.h"

namespace gh::lua {
namespace {

// Null for any value that is not a boxed event; boxOut is written only on success. Whether the
// owner still lives is left to CheckEventObject.
EventHolderBase* ToEventObject(lua_State* L, int index, Box** boxOut = nullptr) {
  Box* box = ToBox(L, index);
  auto* holder =
      box ? static_cast<EventHolderBase*>(CastBox(*box, typeid(EventHolderBase))) : nullptr;
  if (holder && boxOut) *boxOut = box;
  return holder;
}

EventHolderBase& CheckEventObject(lua_State* L, int index) {
  Box* box = nullptr;
  EventHolderBase* holder = ToEventObject(L, index, &box);
  if (!holder) RaiseTypeError(L, index, "event");
  // The holder keeps a bare pointer to the event inside its owner, so this test must come before
  // any use of that event. The name is stored in the holder and can still be reported.
  if (!box->Alive())
    luaL_error(L, "attempt to use the event %s of a destroyed object", holder->name().c_str());
  return *holder;
}

int CallbackCall(lua_State* L) {
  CallbackHolderBase* holder = ToCallbackObject(L, 1);
  if (!holder) RaiseTypeError(L, 1, "callback");
  return Guarded(L, [&] { return holder->CallFromLua(L); });
}

int CallbackToString(lua_State* L) {
  CallbackHolderBase* holder = ToCallbackObject(L, 1);
  if (!holder) return 0;
  std::string name =
      holder->kindName ? *holder->kindName : CallbackKindDisplayName(L, holder->kind());
  lua_pushfstring(L, "%s: %p", name.c_str(), static_cast<const void*>(holder));
  return 1;
}

// ev + f and f + ev: add f, answer the event.
int EventAdd(lua_State* L) {
  // Lua passes the operands in written order, so the event may be at 1 or 2, and 3 - event is the
  // other one: for f + ev the event is 2 and f is 1. With two events the left one is taken.
  int event = ToEventObject(L, 1) ? 1 : 2;
  EventHolderBase& holder = CheckEventObject(L, event);
  return Guarded(L, [&] {
    holder.Add(L, 3 - event);
    lua_pushvalue(L, event);
    return 1;
  });
}

// ev - f: remove f (nothing when it was never added), answer the event.
int EventSub(lua_State* L) {
  EventHolderBase& holder = CheckEventObject(L, 1);
  return Guarded(L, [&] {
    holder.Remove(L, 2);
    lua_pushvalue(L, 1);
    return 1;
  });
}

int EventMethodAdd(lua_State* L) {
  EventHolderBase& holder = CheckEventObject(L, 1);
  return Guarded(L, [&] {
    holder.Add(L, 2);
    return 0;
  });
}

int EventMethodRemove(lua_State* L) {
  EventHolderBase& holder = CheckEventObject(L, 1);
  lua_pushboolean(L, holder.Remove(L, 2));
  return 1;
}

int EventMethodClear(lua_State* L) {
  CheckEventObject(L, 1).Clear();
  return 0;
}

int EventMethodCount(lua_State* L) {
  lua_pushinteger(L, CheckEventObject(L, 1).Count());
  return 1;
}

int EventToString(lua_State* L) {
  // The owner's life is not checked here, since the name comes from the holder and not from the
  // event.
  EventHolderBase* holder = ToEventObject(L, 1);
  if (!holder) return 0;
  lua_pushfstring(L, "event %s", holder->name().c_str());
  return 1;
}

void SetMetaFunction(lua_State* L, const ClassInfo& cls, const char* name, lua_CFunction f) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
  lua_pushcfunction(L, f);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

void SetClassFunction(lua_State* L, const ClassInfo& cls, const char* name, lua_CFunction f) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.table);
  lua_pushcfunction(L, f);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

}  // namespace

CallbackId CallbackIdOf(lua_State* L, int index) {
  if (lua_isfunction(L, index))
    return CallbackId{lua_topointer(L, index), nullptr, Context::Of(L).serial()};
  // A factory callback with a self table keeps that table in its identity, so passing the bare
  // function does not match it. An anonymous one is known by its holder's address, the same
  // identity Type<Callback>::Get gives it when it is added.
  if (CallbackHolderBase* holder = ToCallbackObject(L, index)) {
    if (holder->id()) return holder->id();
    return CallbackId{holder, nullptr, Context::Of(L).serial()};
  }
  return {};
}

std::string CallbackKindDisplayName(lua_State* L, std::type_index kind) {
  const std::string* name = Context::Of(L).CallbackKindName(kind);
  return name ? *name : std::string("function");
}

void PushEventObject(lua_State* L, std::shared_ptr<EventHolderBase> holder,
                     std::shared_ptr<Lifetime> life, std::shared_ptr<void> owner) {
  // Taken before holder is moved away below; the object itself stays where it is, so the pointer
  // remains good.
  EventHolderBase* raw = holder.get();
  // The box owns the holder; the event's owner is checked (engine object) or
  // kept alive (value object) through an aliasing pointer.
  std::shared_ptr<void> keep =
      owner ? std::shared_ptr<void>(
                  std::make_shared<
                      std::pair<std::shared_ptr<void>, std::shared_ptr<EventHolderBase>>>(
                      std::move(owner), std::move(holder)))
            : std::shared_ptr<void>(std::move(holder));
  PushBox(L, Context::Of(L).EventClass(), raw, raw, std::move(life), std::move(keep));
}

void AssignEvent(lua_State* L, EventHolderBase& holder, int index) {
  if (EventHolderBase* other = ToEventObject(L, index)) {
    // Events are compared, not holders, because two event objects may stand for one event.
    if (other->event() == holder.event()) return;  // ev = ev + f: the handler is already added
    luaL_error(L, "cannot assign the event %s to %s", other->name().c_str(), holder.name().c_str());
  }
  // The value is converted before the old handlers are cleared, so a value of the wrong type
  // raises an error and leaves them in place.
  holder.Set(L, index);
}

void InitCallbackClasses(Context& context) {
  lua_State* L = context.L();
  ClassInfo& callbacks = context.CallbackClass();
  callbacks.name = "Callback";
  callbacks.fullName = "gh.Callback";
  // ApiClassName reports a class without this flag as unbound.
  callbacks.registered = true;
  SetMetaFunction(L, callbacks, "__call", CallbackCall);
  SetMetaFunction(L, callbacks, "__tostring", CallbackToString);

  ClassInfo& events = context.EventClass();
  events.name = "Event";
  events.fullName = "gh.Event";
  events.registered = true;
  SetMetaFunction(L, events, "__add", EventAdd);
  SetMetaFunction(L, events, "__sub", EventSub);
  SetMetaFunction(L, events, "__tostring", EventToString);
  SetClassFunction(L, events, "Add", EventMethodAdd);
  SetClassFunction(L, events, "Remove", EventMethodRemove);
  SetClassFunction(L, events, "Clear", EventMethodClear);
  SetClassFunction(L, events, "Count", EventMethodCount);
}

}  // namespace gh::lua
