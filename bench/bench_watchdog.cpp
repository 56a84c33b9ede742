// What the runner's watchdog costs the scripts: a hook call through the
// host's protected-call path (FunctionRef::Call, as every hook and callback
// takes it) and a script loop, each in a state the watchdog watches against
// the same in an unwatched state, in the same run. Run with
// --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true;
// the medians' ratios are printed at the end.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstdio>
#include <memory>

#include "app/watchdog.h"
#include "platform/lua/globals.h"
#include "platform/lua/ref.h"
#include "platform/lua/state.h"

namespace {

const char* kScript = R"(
  function hook(self, power) end
  function loop(n)
    local t, s = {}, 0
    for i = 1, n do t[i % 64 + 1] = i; s = s + (t[(i * 7) % 64 + 1] or 0) end
    return s
  end
)";

struct Fixture {
  explicit Fixture(bool watched) {
    if (watched) {
      Game::Watchdog::Settings settings;
      settings.callLimit = 60;  // never reached: only the watching is measured
      watchdog = std::make_unique<Game::Watchdog>(settings);
      watchdog->Attach(*state);
    }
    state->DoString(kScript, "bench");
    lua_State* L = state->L();
    gh::lua::GetGlobalRaw(L, "hook");
    hook = gh::lua::FunctionRef::FromStack(L, -1);
    gh::lua::GetGlobalRaw(L, "loop");
    loop = gh::lua::FunctionRef::FromStack(L, -1);
    lua_pop(L, 2);
  }
  std::unique_ptr<Game::Watchdog> watchdog;  // outlives the state
  std::unique_ptr<gh::lua::State> state = std::make_unique<gh::lua::State>();
  gh::lua::FunctionRef hook, loop;
};

Fixture& Shared(bool watched) {
  static Fixture bare(false), watchedFixture(true);
  return watched ? watchedFixture : bare;
}

template <bool Watched>
void BM_HookCall(benchmark::State& s) {
  Fixture& f = Shared(Watched);
  for (auto _ : s) benchmark::DoNotOptimize(f.hook.Call(5));
}
BENCHMARK(BM_HookCall<false>)->Name("BM_HookCall_Bare");
BENCHMARK(BM_HookCall<true>)->Name("BM_HookCall_Watched");

template <bool Watched>
void BM_ScriptLoop(benchmark::State& s) {
  Fixture& f = Shared(Watched);
  for (auto _ : s) {
    double sum = 0;
    benchmark::DoNotOptimize(f.loop.Invoke(sum, 10000));
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ScriptLoop<false>)->Name("BM_ScriptLoop_Bare");
BENCHMARK(BM_ScriptLoop<true>)->Name("BM_ScriptLoop_Watched");

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  gh::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* watched, const char* bare) {
    auto w = reporter.times.find(watched), b = reporter.times.find(bare);
    if (w == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
    std::printf("%-22s / %-19s = %.3f (%.1f vs %.1f CPU)\n", watched, bare, w->second / b->second,
                w->second, b->second);
  };
  std::printf("\nLua flavour: %s\n", GAMEHOST_LUA_FLAVOUR);
  ratio("BM_HookCall_Watched", "BM_HookCall_Bare");
  ratio("BM_ScriptLoop_Watched", "BM_ScriptLoop_Bare");
  benchmark::Shutdown();
  return 0;
}
