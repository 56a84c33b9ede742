// The binding layer's paths that scripts take most, each against a bare
// baseline doing the same work by hand with the plain Lua C API, in the same
// run, interleaved with repetitions (the program's defaults); the ratios
// printed at the end use the medians.
//
//   Hook calls (goal 1.30): InjectableScript::CallLua / InvokeLua<bool> with
//   the peer table as self and a number, and a hook with the behaviour itself
//   as self and an engine object as argument (the fish, bullet and gun
//   hooks), against lua_pcall with a traceback handler of the same function
//   and the same values pushed from registry references.
//   Pushing an engine object (goal 1.50): a game object, a behaviour and a
//   transform pushed through gh::lua::Push, against lua_rawgeti of a
//   userdata kept in the registry.
//   Property read and method call (goal 1.50): a Lua loop reading a number
//   property and calling a method with three numbers, against the same loop
//   on a hand-written userdata whose C functions check the userdata's type
//   and liveness, find the member by name and read or call the same C++
//   member.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "interleaved_defaults.h"
#include "platform/engine/world.h"
#include "platform/lua/bind.h"
#include "ratio_reporter.h"
#include "scripting/injectable_script.h"
#include "scripting/lua_injectable_script.h"
#include "scripting/registry/lua_registrations.h"

namespace {

class IBenchHooks : public Game::ILuaCallable {};

class BenchHooks : public IBenchHooks {
 public:
  void SetScript(Game::InjectableScript*) override {}
  // A realistic hook table: the called hooks are not the first ones.
  std::vector<std::string> LuaFunctionNames() const override {
    return {"OnStart", "OnCueHit", "OnBallHit", "OnPocket", "OnRailHit",
            "OnStop",  "OnHit",    "CanShoot",  "OnTouch"};
  }
};

// A behaviour whose hooks take the behaviour itself as self, as the fish,
// bullet and gun scripts do.
class BenchScript : public Game::InjectableScriptOf<IBenchHooks, BenchHooks> {
 public:
  BenchScript() : InjectableScriptOf("BenchScript") {}
  void PushLuaSelf(lua_State* L) const override { PushSelfObject(L); }
};

// The engine object of the property and method benchmarks.
class BenchTarget : public gh::Behaviour {
 public:
  float speed = 2.5f;
  float Speed() const { return speed; }
  void SetVelocity(float x, float y, float z) { velocity = gh::Vec3(x, y, z); }
  gh::Vec3 velocity{0};
};

const char* kScript = R"(
  peer = {count = 0}
  function peer.OnStart(self) end
  function peer.OnCueHit(self) end
  function peer.OnBallHit(self) end
  function peer.OnPocket(self) end
  function peer.OnRailHit(self) end
  function peer.OnStop(self) end
  function peer.OnHit(self, power) end
  function peer.CanShoot(self) return true end
  function peer.OnTouch(self, other) end

  function readLoop(o, n)
    local s = 0
    for i = 1, n do s = s + o.speed end
    return s
  end
  function callLoop(o, n)
    for i = 1, n do o:SetVelocity(i, 2, 3) end
  end
)";

// The hand-written binding: a userdata holding the object's pointer and
// lifetime, with a metatable of its own.
struct BareBox {
  BenchTarget* target;
  gh::Lifetime* life;
};

BenchTarget& CheckBare(lua_State* L, int index) {
  auto* box = static_cast<BareBox*>(lua_touserdata(L, index));
  if (!box || !lua_getmetatable(L, index) || !lua_rawequal(L, -1, lua_upvalueindex(1)))
    luaL_typerror(L, index, "BenchTarget");
  lua_pop(L, 1);
  if (!box->life->alive) luaL_error(L, "attempt to use a destroyed BenchTarget");
  return *box->target;
}

int BareSetVelocity(lua_State* L) {
  BenchTarget& t = CheckBare(L, 1);
  t.SetVelocity(static_cast<float>(luaL_checknumber(L, 2)),
                static_cast<float>(luaL_checknumber(L, 3)),
                static_cast<float>(luaL_checknumber(L, 4)));
  return 0;
}

// __index: upvalues metatable, the name "speed", the methods table.
int BareIndex(lua_State* L) {
  BenchTarget& t = CheckBare(L, 1);
  if (lua_rawequal(L, 2, lua_upvalueindex(2))) {
    lua_pushnumber(L, t.Speed());
    return 1;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(3));
  return 1;
}

// One state: a behaviour with a peer, a target object, and registry
// references for the bare paths.
struct Fixture {
  gh::lua::State state;
  gh::World world;
  BenchScript* script = nullptr;
  BenchTarget* target = nullptr;
  int traceback = LUA_NOREF;
  int onHit = LUA_NOREF;
  int canShoot = LUA_NOREF;
  int onTouch = LUA_NOREF;
  int peer = LUA_NOREF;
  int scriptObject = LUA_NOREF;  // the behaviour's own userdata
  int targetObject = LUA_NOREF;  // the target's own userdata
  int bareTarget = LUA_NOREF;    // the hand-written userdata of the target
  int readLoop = LUA_NOREF;
  int callLoop = LUA_NOREF;

  Fixture() {
    lua_State* L = state.L();
    gh::lua::Binder b(state);
    Game::RegisterInjectableScriptLua(b);
    gh::RegisterSceneLua(b);
    b.Module("Game").Class<BenchScript, Game::InjectableScript>("BenchScript");
    b.Module("Game")
        .Class<BenchTarget, gh::Behaviour>("BenchTarget")
        .Property("speed", &BenchTarget::Speed)
        .Function("SetVelocity", &BenchTarget::SetVelocity);
    if (!state.DoString(kScript, "bench")) std::abort();

    gh::GameObject& go = world.CreateGameObject("bench");
    script = &go.AddComponent<BenchScript>();
    target = &go.AddComponent<BenchTarget>();
    lua_getglobal(L, "peer");
    script->SetLuaPeer(gh::lua::TableRef::FromStack(L, -1));
    lua_getfield(L, -1, "OnHit");
    onHit = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getfield(L, -1, "CanShoot");
    canShoot = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getfield(L, -1, "OnTouch");
    onTouch = luaL_ref(L, LUA_REGISTRYINDEX);
    peer = luaL_ref(L, LUA_REGISTRYINDEX);
    traceback = state.AliveToken()->traceback;
    gh::lua::Push(L, static_cast<Game::InjectableScript*>(script));
    scriptObject = luaL_ref(L, LUA_REGISTRYINDEX);
    gh::lua::Push(L, target);
    targetObject = luaL_ref(L, LUA_REGISTRYINDEX);

    auto* bare = static_cast<BareBox*>(lua_newuserdata(L, sizeof(BareBox)));
    *bare = BareBox{target, target->LifetimeToken().get()};
    lua_newtable(L);  // metatable
    lua_pushvalue(L, -1);
    lua_pushstring(L, "speed");
    lua_newtable(L);  // methods
    lua_pushvalue(L, -3);
    lua_pushcclosure(L, BareSetVelocity, 1);
    lua_setfield(L, -2, "SetVelocity");
    lua_pushcclosure(L, BareIndex, 3);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    bareTarget = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "readLoop");
    readLoop = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "callLoop");
    callLoop = luaL_ref(L, LUA_REGISTRYINDEX);
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// --- hooks ---

void BM_RawPcall_Call(benchmark::State& s) {
  Fixture& f = Shared();
  lua_State* L = f.state.L();
  for (auto _ : s) {
    int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.traceback);
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.onHit);
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.peer);
    lua_pushnumber(L, 5);
    if (lua_pcall(L, 2, 0, top + 1) != 0) s.SkipWithError("raw call failed");
    lua_settop(L, top);
  }
}
BENCHMARK(BM_RawPcall_Call);

// The peer table as self (the base rule), so this measures the peer-table
// hook shape with a number.
class PeerSelfScript : public Game::InjectableScriptOf<IBenchHooks, BenchHooks> {
 public:
  PeerSelfScript() : InjectableScriptOf("PeerSelfScript") {}
};

PeerSelfScript& PeerScript() {
  static PeerSelfScript* script = [] {
    Fixture& f = Shared();
    auto& s = f.world.CreateGameObject("peer").AddComponent<PeerSelfScript>();
    lua_rawgeti(f.state.L(), LUA_REGISTRYINDEX, f.peer);
    s.SetLuaPeer(gh::lua::TableRef::FromStack(f.state.L(), -1));
    lua_pop(f.state.L(), 1);
    return &s;
  }();
  return *script;
}

void BM_Bridge_CallLua(benchmark::State& s) {
  PeerSelfScript& script = PeerScript();
  for (auto _ : s) benchmark::DoNotOptimize(script.CallLua("OnHit", 5));
}
BENCHMARK(BM_Bridge_CallLua);

void BM_RawPcall_Invoke(benchmark::State& s) {
  Fixture& f = Shared();
  lua_State* L = f.state.L();
  for (auto _ : s) {
    int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.traceback);
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.canShoot);
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.peer);
    bool result = false;
    if (lua_pcall(L, 1, 1, top + 1) == 0)
      result = lua_toboolean(L, -1) != 0;
    else
      s.SkipWithError("raw call failed");
    lua_settop(L, top);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_RawPcall_Invoke);

void BM_Bridge_InvokeLuaBool(benchmark::State& s) {
  PeerSelfScript& script = PeerScript();
  for (auto _ : s) {
    bool result = false;
    benchmark::DoNotOptimize(script.InvokeLua("CanShoot", result));
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_Bridge_InvokeLuaBool);

// f(behaviour, object): both userdata pushed from registry references.
void BM_RawPcall_HookObjects(benchmark::State& s) {
  Fixture& f = Shared();
  lua_State* L = f.state.L();
  for (auto _ : s) {
    int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.traceback);
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.onTouch);
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.scriptObject);
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.targetObject);
    if (lua_pcall(L, 2, 0, top + 1) != 0) s.SkipWithError("raw call failed");
    lua_settop(L, top);
  }
}
BENCHMARK(BM_RawPcall_HookObjects);

void BM_Bridge_HookObjects(benchmark::State& s) {
  Fixture& f = Shared();
  const BenchTarget* target = f.target;
  for (auto _ : s) benchmark::DoNotOptimize(f.script->CallLua("OnTouch", target));
}
BENCHMARK(BM_Bridge_HookObjects);

// --- pushing engine objects ---

// Every push benchmark, the bare one included, runs this loop: push, look
// at the userdata, pop.
template <class F>
void PushLoop(benchmark::State& s, F push) {
  lua_State* L = Shared().state.L();
  for (auto _ : s) {
    push(L);
    benchmark::DoNotOptimize(lua_touserdata(L, -1));
    lua_settop(L, -2);
  }
}

void BM_Bare_PushCachedUserdata(benchmark::State& s) {
  const int ref = Shared().targetObject;
  PushLoop(s, [ref](lua_State* L) { lua_rawgeti(L, LUA_REGISTRYINDEX, ref); });
}
BENCHMARK(BM_Bare_PushCachedUserdata);

void BM_Bound_PushBehaviour(benchmark::State& s) {
  BenchTarget* target = Shared().target;
  PushLoop(s, [target](lua_State* L) { gh::lua::Push(L, target); });
}
BENCHMARK(BM_Bound_PushBehaviour);

// As a base-class pointer: the object's own class is found from its dynamic type.
void BM_Bound_PushAsComponent(benchmark::State& s) {
  gh::Component* component = Shared().target;
  PushLoop(s, [component](lua_State* L) { gh::lua::Push(L, component); });
}
BENCHMARK(BM_Bound_PushAsComponent);

void BM_Bound_PushGameObject(benchmark::State& s) {
  gh::GameObject* go = &Shared().target->gameObject();
  PushLoop(s, [go](lua_State* L) { gh::lua::Push(L, go); });
}
BENCHMARK(BM_Bound_PushGameObject);

void BM_Bound_PushTransform(benchmark::State& s) {
  gh::Transform* t = &Shared().target->transform();
  PushLoop(s, [t](lua_State* L) { gh::lua::PushReference(L, *t); });
}
BENCHMARK(BM_Bound_PushTransform);

// --- property reads and method calls from Lua, 100 per iteration ---

constexpr int kLoop = 100;

void RunLoop(benchmark::State& s, int function, int object) {
  Fixture& f = Shared();
  lua_State* L = f.state.L();
  for (auto _ : s) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, function);
    lua_rawgeti(L, LUA_REGISTRYINDEX, object);
    lua_pushinteger(L, kLoop);
    if (lua_pcall(L, 2, 0, 0) != 0) {
      s.SkipWithError(lua_tostring(L, -1));
      lua_pop(L, 1);
      return;
    }
  }
  s.SetItemsProcessed(s.iterations() * kLoop);
}

void BM_Bare_PropertyRead(benchmark::State& s) {
  RunLoop(s, Shared().readLoop, Shared().bareTarget);
}
BENCHMARK(BM_Bare_PropertyRead);

void BM_Bound_PropertyRead(benchmark::State& s) {
  RunLoop(s, Shared().readLoop, Shared().targetObject);
}
BENCHMARK(BM_Bound_PropertyRead);

void BM_Bare_MethodCall3(benchmark::State& s) {
  RunLoop(s, Shared().callLoop, Shared().bareTarget);
}
BENCHMARK(BM_Bare_MethodCall3);

void BM_Bound_MethodCall3(benchmark::State& s) {
  RunLoop(s, Shared().callLoop, Shared().targetObject);
}
BENCHMARK(BM_Bound_MethodCall3);

}  // namespace

int main(int argc, char** argv) {
  if (!gh::bench::InitializeInterleaved(argc, argv, 15)) return 1;
  // The state and its objects are made before any timing starts, so no
  // benchmark's first run pays for them.
  Shared();
  PeerScript();
  gh::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* bound, const char* bare, double goal) {
    auto b = reporter.times.find(bound), r = reporter.times.find(bare);
    if (b == reporter.times.end() || r == reporter.times.end() || r->second <= 0) return;
    std::printf("%-26s / %-27s = %.2f (goal %.2f; %.1f ns vs %.1f ns CPU)\n", bound, bare,
                b->second / r->second, goal, b->second, r->second);
  };
  std::printf("\nLua flavour: %s\n", GAMEHOST_LUA_FLAVOUR);
  ratio("BM_Bridge_CallLua", "BM_RawPcall_Call", 1.3);
  ratio("BM_Bridge_InvokeLuaBool", "BM_RawPcall_Invoke", 1.3);
  ratio("BM_Bridge_HookObjects", "BM_RawPcall_HookObjects", 1.3);
  ratio("BM_Bound_PushBehaviour", "BM_Bare_PushCachedUserdata", 1.5);
  ratio("BM_Bound_PushAsComponent", "BM_Bare_PushCachedUserdata", 1.5);
  ratio("BM_Bound_PushGameObject", "BM_Bare_PushCachedUserdata", 1.5);
  ratio("BM_Bound_PushTransform", "BM_Bare_PushCachedUserdata", 1.5);
  ratio("BM_Bound_PropertyRead", "BM_Bare_PropertyRead", 1.5);
  ratio("BM_Bound_MethodCall3", "BM_Bare_MethodCall3", 1.5);
  benchmark::Shutdown();
  return 0;
}
