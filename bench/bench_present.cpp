// Frames of the sample billiards table and of a busy fish tank (500 fish,
// 300 bullets) drawn offscreen at 1280 x 720 on Mesa's software rasteriser,
// against the same scenes run headless, in the same run. A drawn frame is
// the world's tick plus the drawing and the wait for the rasteriser's
// threads (glFinish), as a window frame without its buffer swap; times are
// wall-clock (the rasteriser works on threads of its own).
//
//   LP_NUM_THREADS=2 taskset -c 0,1 bench_present --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving
//
// LP_NUM_THREADS defaults to 2 here (two cores, the target machine). Printed
// at the end, per scene and mode: the median wall time per frame over the
// repetitions with its spread, the median CPU time of the whole process per
// frame (the rasteriser's threads included: less disturbed by a busy
// machine than wall time), the share of a 16.7 ms frame, draw calls per
// frame, and drawn / headless.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "billiards/billiards_game.h"
#include "fish_tank_setup.h"
#include "fishing/farm_factory.h"
#include "fishing/farms/farm_script.h"
#include "fishing/lua_fishing.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/lua/bind.h"
#include "platform/lua/state.h"
#include "platform/present/gl_context.h"
#include "platform/present/presenter.h"
#include "scripting/injectable_script_lua_peer.h"
#include "scripting/lua_injectable_script.h"
#include "scripting/registry/lua_registrations.h"
#include "startup/host_setup.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr double kFrame = 1.0 / 60;

std::filesystem::path Patch() {
  return std::filesystem::path(GAMEHOST_BENCH_SOURCE_DIR) / "examples/patch";
}

std::unique_ptr<gh::present::Presenter> Offscreen(gh::World& world) {
  gh::present::PresenterConfig config;
  config.width = kWidth;
  config.height = kHeight;
  config.patch = Patch();
  return std::make_unique<gh::present::Presenter>(world, config);
}

// The sample table: a break in local physics, racked again once all balls stand.
class Table {
 public:
  Table() {
    Game::RegisterHostComponents(world.components());
    gh::AudioSystem::Of(world).SetClipRoot(Patch());
    world.templates().LoadDirectory(Patch() / "templates");
    presenter = Offscreen(world);
    game = world.Instantiate("BilliardsGame")
               .transform()
               .Find("Game")
               ->gameObject()
               .GetComponent<Game::Billiards::BilliardsGame>();
    world.Tick(kFrame);
    Rack();
  }
  void Rack() {
    game->ResetGame();
    gh::Vec3 at;
    game->SetTurn("default", Game::Billiards::CueState::Normal, at);
    game->SetAim(game->AimToTarget(1), false);
    game->HitBall(1.0f, 0.3f);
    frames = 0;
  }
  void Frame(bool draw) {
    world.Tick(kFrame);
    if (++frames > 600) Rack();  // a break plays out in about ten seconds
    if (draw) presenter->DrawAndWait();
  }
  gh::World world;
  std::unique_ptr<gh::present::Presenter> presenter;
  Game::Billiards::BilliardsGame* game = nullptr;
  int frames = 0;
};

constexpr const char* kPeers = R"lua(
  tests = 0
  fishPeer = {}
  bulletPeer = {}
  function bulletPeer.OnTriggerFish(bullet, fish) tests = tests + 1 return tests % 40 == 0 end
  function bulletPeer.OnCollisionBound(bullet, name) return false end
)lua";

// The sample farm with 500 fish on looping paths and 300 bullets bouncing,
// through the farm's own calls with Lua peers, as the fish scripts drive it.
class Tank {
 public:
  static constexpr int kFish = 500, kBullets = 300;
  Tank() {
    Game::RegisterHostComponents(world.components());
    presenter = Offscreen(world);
    world.templates().LoadDirectory(Patch() / "templates");
    bench_tank::AddLoopingFishTemplates(world);
    std::string error;
    bench_tank::BindFishLua(world, lua, kPeers, error);

    Game::FarmFactory::Bind(world);
    bench_tank::PushLoopPaths(bench_tank::MakeLoops(), "bench-present");
    farm = Game::FarmFactory::CreateFarm("FishFarm");
    farm->SetBottom("BottomReef");
    farm->SetSeats({{200, 30}, {640, 30}, {1080, 30}, {640, 690}});
    for (int s = 0; s < 4; ++s) farm->SetGun(s, "Gun");
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pass(0, 30000);
    for (int i = 0; i < kFish; ++i)
      farm->CreateFish(i % 5 == 0 ? "LoopFishBig" : "LoopFishSmall", Peer("fishPeer"),
                       i % bench_tank::kPaths + 1, 2, 0, Game::FarmScript::NowD() - pass(rng),
                       1e30f);
    for (int i = 0; i < 120; ++i) Frame(false);  // settle: pools warm, bullets spread
  }
  ~Tank() { Game::InjectableScriptLuaPeer::InitWithLuaState(nullptr); }

  gh::lua::TableRef Peer(const char* global) {
    lua_getglobal(lua.L(), global);
    gh::lua::TableRef t = gh::lua::TableRef::FromStack(lua.L(), -1);
    lua_pop(lua.L(), 1);
    return t;
  }
  void Frame(bool draw) {
    world.Tick(kFrame);
    for (int n = farm->BulletParent->transform().childCount(); n < kBullets; ++n, ++fired)
      farm->FireBullet(fired % 3, "Bullet", Peer("bulletPeer"), 15.0f + (fired * 37) % 150, 8);
    if (draw) presenter->DrawAndWait();
  }
  gh::World world;
  gh::lua::State lua;
  std::unique_ptr<gh::present::Presenter> presenter;
  Game::FarmScript* farm = nullptr;
  int fired = 0;
};

// One scene of each kind per process (the farm's factory is process-wide),
// run headless or drawn by turns; never torn down.
template <class Scene>
Scene& The() {
  static Scene* scene = new Scene();
  return *scene;
}

template <class Scene>
void BM_Frame(benchmark::State& state) {
  const bool drawn = state.range(0) != 0;
  Scene* scene = nullptr;
  try {
    scene = &The<Scene>();
  } catch (const gh::present::GlContextError& e) {
    state.SkipWithError(e.what());
    return;
  }
  double calls = 0, sprites = 0;
  for (auto _ : state) {
    scene->Frame(drawn);
    if (drawn) {
      calls += scene->presenter->stats().drawCalls;
      sprites += scene->presenter->stats().sprites;
    }
  }
  state.counters["draws/frame"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
  state.counters["sprites/frame"] = benchmark::Counter(sprites, benchmark::Counter::kAvgIterations);
}

// Wall time per frame (the rasteriser works on threads of its own); the CPU
// column is the whole process's CPU time, the rasteriser's threads included.
void Frames(benchmark::internal::Benchmark* b) {
  b->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(2);
}
BENCHMARK(BM_Frame<Table>)->Name("Billiards/headless")->Arg(0)->Apply(Frames);
BENCHMARK(BM_Frame<Table>)->Name("Billiards/drawn")->Arg(1)->Apply(Frames);
BENCHMARK(BM_Frame<Tank>)->Name("FishTank/headless")->Arg(0)->Apply(Frames);
BENCHMARK(BM_Frame<Tank>)->Name("FishTank/drawn")->Arg(1)->Apply(Frames);

// Keeps each benchmark's per-repetition wall and process CPU times and its
// draw calls per frame.
class FrameReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    std::vector<double> wall, cpu;
    double draws = 0;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      Figures& f = figures[run.run_name.function_name];
      f.wall.push_back(run.GetAdjustedRealTime());
      f.cpu.push_back(run.GetAdjustedCPUTime());
      if (auto it = run.counters.find("draws/frame"); it != run.counters.end())
        f.draws = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, Figures> figures;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("LP_NUM_THREADS", "2", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FrameReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Medians over the repetitions, with their spread (lowest to highest).
  std::printf("\n%-10s %-9s %10s %17s %10s %10s %11s\n", "scene", "", "wall ms", "(spread)",
              "cpu ms", "of 16.7 ms", "draws/frame");
  for (const char* scene : {"Billiards", "FishTank"}) {
    double headless = 0;
    for (const char* mode : {"headless", "drawn"}) {
      auto it = reporter.figures.find(std::string(scene) + "/" + mode);
      if (it == reporter.figures.end() || it->second.wall.empty()) continue;
      const auto& f = it->second;
      const double wall = Median(f.wall);
      const auto [lo, hi] = std::minmax_element(f.wall.begin(), f.wall.end());
      std::printf("%-10s %-9s %10.3f   (%6.3f-%7.3f) %10.3f %9.1f%% %11.1f", scene, mode, wall, *lo,
                  *hi, Median(f.cpu), wall / 16.667 * 100, f.draws);
      if (std::string_view(mode) == "headless")
        headless = wall;
      else if (headless > 0)
        std::printf("   drawn/headless %.1fx", wall / headless);
      std::printf("\n");
    }
  }
  benchmark::Shutdown();
  return 0;
}
