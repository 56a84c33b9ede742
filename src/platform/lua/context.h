#pragma once
// The binding layer's bookkeeping for one Lua state: bound classes, the cache
// that gives one engine object one userdata (so its peer table stays with
// it), callback kind names, payload converters and close hooks. Owned by
// State; found from any thread of the state through the registry.
//
// Every operation that touches a Lua stack takes the lua_State* of the
// caller: bound operations run on whichever coroutine called them, and the
// main thread's stack is not theirs to push on.
#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/object.h"
#include "platform/log/logger.h"
#include "platform/lua/catalogue.h"
#include "platform/lua/lua_api.h"
#include "platform/lua/state.h"

namespace gh::lua {

// Names of a bound operation, for error messages.
struct FunctionInfo {
  std::string owner;         // "Game.GameSocket"
  std::string name;          // "SendMessage"
  bool constructor = false;  // "New": its error is "invalid arguments to ctor method: ..."
};

// An instance property's getter or setter, called straight from __index or
// __newindex with the object at 1 and its box (and a setter's value at 2).
// `data` is its bound callable (kept by a registry reference).
struct Accessor;
struct Box;
using AccessorFunction = int (*)(lua_State* L, const Accessor& accessor, Box& box);
struct Accessor {
  AccessorFunction call = nullptr;
  void* data = nullptr;
};

class Context;

// One candidate of an overloaded operation: tried when the argument count
// fits and every argument passes its type test.
struct Overload {
  bool (*matches)(lua_State* L, int first, int count) = nullptr;
  int (*invoke)(lua_State* L, int first) = nullptr;
};

// A class known to a state. Met first as somebody's base, it is a placeholder
// until its own registration names it.
struct ClassInfo {
  std::string name;                      // "GameSocket"
  std::string fullName;                  // "Game.GameSocket"
  const std::type_info* type = nullptr;  // null for static classes
  ClassInfo* base = nullptr;
  void* (*toBase)(void*) = nullptr;  // converts a pointer of this class to one of its base
  // For classes that are parts of an engine object without being one (a
  // transform of its game object): the owner's lifetime token, so that a
  // reference raises once the owner is destroyed instead of dangling.
  std::shared_ptr<Lifetime> (*ownerLifetime)(const void* p) = nullptr;
  bool registered = false;
  Context* context = nullptr;
  // Registry references: the class table (functions, "New", static fields),
  // instance getters and setters (light userdata of Accessors), static
  // getters and setters, and the metatable of instances.
  int table = LUA_NOREF;
  int getters = LUA_NOREF;
  int setters = LUA_NOREF;
  // What instances find, flattened over the base classes: by name, a value
  // of a class table or a getter (`members`), and a setter or false for a
  // read-only property (`assigns`). Rebuilt when the bindings have changed
  // since (`flatGeneration`).
  int members = LUA_NOREF;
  int assigns = LUA_NOREF;
  std::uint64_t flatGeneration = 0;
  int staticGetters = LUA_NOREF;
  int staticSetters = LUA_NOREF;
  int metatable = LUA_NOREF;
  std::vector<Overload> constructors;
  const FunctionInfo* constructorInfo = nullptr;  // names "New" in errors

  bool IsA(const ClassInfo* other) const {
    for (const ClassInfo* c = this; c; c = c->base)
      if (c == other) return true;
    return false;
  }
  const std::string& DisplayName() const { return fullName.empty() ? name : fullName; }
};

// The readable name of a C++ type ("Game::GameSocket").
std::string TypeName(const std::type_info& type);

class Context {
 public:
  Context(lua_State* L, std::shared_ptr<StateToken> token);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The context of the state that L belongs to (any of its threads).
  static Context& Of(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, kContextSlot);
    auto* context = static_cast<Context*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return *context;
  }

  lua_State* L() const { return L_; }
  const std::shared_ptr<StateToken>& token() const { return token_; }
  std::uint64_t serial() const { return token_->serial; }
  const Logger& logger() const { return logger_; }

  // Classes: by C++ type (a placeholder is made on first sight), or a new
  // static class (a library) without a type.
  ClassInfo& ClassFor(lua_State* L, const std::type_info& type);
  ClassInfo* FindClass(const std::type_info& type) const;
  ClassInfo& StaticClassFor(lua_State* L, const std::string& fullName);
  // Names of bound operations live as long as the state.
  const FunctionInfo* AddFunctionInfo(std::string owner, std::string name,
                                      bool constructor = false);
  // Instance accessors live as long as the state; this one keeps the bound
  // callable on top of L's stack (and pops it).
  const Accessor* AddAccessor(lua_State* L, AccessorFunction call, void* data);
  // Any class table, member or base changed: flattened lookups are rebuilt.
  void BindingsChanged() { ++generation_; }
  std::uint64_t generation() const { return generation_; }
  // The class of callback and event objects.
  ClassInfo& CallbackClass() const { return *callbackClass_; }
  ClassInfo& EventClass() const { return *eventClass_; }

  // Engine objects: the userdata of each live object pushed, and of its
  // part (a game object's transform), as registry references; 0 for none.
  // The object's ScriptHandle mirrors its entry for this state, which makes
  // the next push one registry read (object.h).
  struct CachedObject {
    const Object* object = nullptr;
    std::shared_ptr<Lifetime> life;
    int self = 0;
    int part = 0;
  };
  // The entry of a live object, or null.
  CachedObject* FindCached(lua_State* L, const Object& object);
  // Remembers the userdata on top of L's stack as the object's (or its
  // part's), and leaves it there; with `handle`, the object's handle keeps
  // it too (the userdata shows the object as its own class).
  void CacheObject(lua_State* L, const Object& object, bool part, bool handle,
                   const void* partAddress = nullptr);
  // Puts a cached userdata into the object's handle (when no other state
  // holds the handle), or takes it out (ref 0). `partAddress`: which part.
  void SetHandle(const Object& object, bool part, int ref, const void* partAddress = nullptr);
  // What ScriptHandle::state holds for this state.
  const void* handleKey() const { return handleKey_; }
  // Clears the handles of live objects that point into this state: before
  // it closes (another state may take its address) and when a class is
  // registered (an object may now show a more derived class).
  void ForgetHandles();

  // Names of callback kinds made by factories ("System.Action_int"): the
  // first of a signature, unless a later one replaces it.
  void SetCallbackKindName(std::type_index kind, std::string name, bool replace = false);
  const std::string* CallbackKindName(std::type_index kind) const;

  // Converters for event payloads of host types (std::any holding T).
  using AnyPusher = void (*)(lua_State* L, const std::any& value);
  void SetAnyPusher(std::type_index type, AnyPusher pusher) { anyPushers_[type] = pusher; }
  AnyPusher FindAnyPusher(std::type_index type) const {
    auto it = anyPushers_.find(type);
    return it == anyPushers_.end() ? nullptr : it->second;
  }

  // What the builders bound, for listings (platform/lua/catalogue.h).
  Catalogue& catalogue() { return catalogue_; }
  const Catalogue& catalogue() const { return catalogue_; }

  // Run (in reverse order of adding) when the state closes, while Lua still works.
  void AtClose(std::function<void()> hook) { closeHooks_.push_back(std::move(hook)); }
  void RunCloseHooks();

  // Registry references of shared helpers.
  int noPeerTable() const { return noPeer_; }
  int getFieldFunction() const { return getField_; }
  int boundMetatable() const { return boundMetatable_; }

  static constexpr int kContextSlot = 1;  // registry index of this context

 private:
  void InitClass(lua_State* L, ClassInfo& info);
  void SweepObjects(lua_State* L);

  lua_State* L_;
  std::shared_ptr<StateToken> token_;
  Logger logger_{"Lua"};
  std::deque<ClassInfo> classes_;
  std::unordered_map<std::type_index, ClassInfo*> byType_;
  std::unordered_map<std::string, ClassInfo*> staticByName_;
  std::deque<FunctionInfo> functions_;
  std::deque<Accessor> accessors_;
  std::uint64_t generation_ = 1;
  ClassInfo* callbackClass_ = nullptr;
  ClassInfo* eventClass_ = nullptr;
  std::unordered_map<std::uint64_t, CachedObject> objects_;  // by instance id
  const void* handleKey_ = nullptr;
  size_t sweepAt_ = 256;
  std::unordered_map<std::type_index, std::string> kindNames_;
  std::unordered_map<std::type_index, AnyPusher> anyPushers_;
  std::vector<std::function<void()>> closeHooks_;
  Catalogue catalogue_;
  int noPeer_ = LUA_NOREF;
  int getField_ = LUA_NOREF;
  int shared_ = LUA_NOREF;
  int boundMetatable_ = LUA_NOREF;
};

}  // namespace gh::lua
