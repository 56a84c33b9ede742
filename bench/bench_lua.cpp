// Hook calls through the bridge (InjectableScript::CallLua and
// InvokeLua<bool>) against a raw protected call of the same Lua function with
// a traceback handler, in the same run. Prints the ratios at the end; the
// goal is at most 1.30 on both Lua flavours.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "platform/lua/bind.h"
#include "scripting/injectable_script.h"
#include "scripting/injectable_script_lua_peer.h"
#include "scripting/lua_injectable_script.h"

namespace {

class IBenchHooks : public Game::ILuaCallable {};

class BenchHooks : public IBenchHooks {
 public:
  void SetScript(Game::InjectableScript*) override {}
  // A realistic hook table: the called hooks are not the first ones.
  std::vector<std::string> LuaFunctionNames() const override {
    return {"OnStart",   "OnCueHit", "OnBallHit", "OnPocket",
            "OnRailHit", "OnStop",   "OnHit",     "CanShoot"};
  }
};

class BenchScript : public Game::InjectableScriptOf<IBenchHooks, BenchHooks> {
 public:
  BenchScript() : InjectableScriptOf("BenchScript") {}
};

const char* kPeer = R"(
  peer = {count = 0}
  function peer.OnStart(self) end
  function peer.OnCueHit(self) end
  function peer.OnBallHit(self) end
  function peer.OnPocket(self) end
  function peer.OnRailHit(self) end
  function peer.OnStop(self) end
  function peer.OnHit(self, power) end
  function peer.CanShoot(self) return true end
)";

// One state with a peer attached to a behaviour, and registry references
// for the raw calls.
struct Fixture {
  gh::lua::State state;
  gh::World world;
  BenchScript* script = nullptr;
  int traceback = LUA_NOREF;
  int onHit = LUA_NOREF;
  int canShoot = LUA_NOREF;
  int peer = LUA_NOREF;

  Fixture() {
    lua_State* L = state.L();
    state.DoString(kPeer, "bench");
    script = &world.CreateGameObject("bench").AddComponent<BenchScript>();
    lua_getglobal(L, "peer");
    script->SetLuaPeer(gh::lua::TableRef::FromStack(L, -1));
    lua_getfield(L, -1, "OnHit");
    onHit = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getfield(L, -1, "CanShoot");
    canShoot = luaL_ref(L, LUA_REGISTRYINDEX);
    peer = luaL_ref(L, LUA_REGISTRYINDEX);
    traceback = state.AliveToken()->traceback;
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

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

void BM_Bridge_CallLua(benchmark::State& s) {
  Fixture& f = Shared();
  for (auto _ : s) benchmark::DoNotOptimize(f.script->CallLua("OnHit", 5));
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
  Fixture& f = Shared();
  for (auto _ : s) {
    bool result = false;
    benchmark::DoNotOptimize(f.script->InvokeLua("CanShoot", result));
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_Bridge_InvokeLuaBool);

// Collects the times so that the ratios can be printed after the run.
using gh::bench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* bridge, const char* raw) {
    auto b = reporter.times.find(bridge), r = reporter.times.find(raw);
    if (b == reporter.times.end() || r == reporter.times.end() || r->second <= 0) return;
    std::printf("%-24s / %-20s = %.2f (%.1f ns vs %.1f ns CPU)\n", bridge, raw,
                b->second / r->second, b->second, r->second);
  };
  std::printf("\nLua flavour: %s; goal: at most 1.30\n", GAMEHOST_LUA_FLAVOUR);
  ratio("BM_Bridge_CallLua", "BM_RawPcall_Call");
  ratio("BM_Bridge_InvokeLuaBool", "BM_RawPcall_Invoke");
  benchmark::Shutdown();
  return 0;
}
