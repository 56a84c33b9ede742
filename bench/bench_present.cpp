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
// at the end: the median time per frame of each, drawn / headless, the share
// of a 16.7 ms frame, and draw calls per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "billiards/billiards_game.h"
#include "fishing/farm_factory.h"
#include "fishing/farms/farm_script.h"
#include "fishing/fishes/fish_default.h"
#include "fishing/lua_fishing.h"
#include "fishing/paths/fish_path_config.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/lua/bind.h"
#include "platform/lua/state.h"
#include "platform/present/gl_context.h"
#include "platform/present/presenter.h"
#include "scripting/delegate_factory_registry.h"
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

// Fish that swim their path round and round.
class LoopingFish : public Game::Fishes::Fish2D {
 public:
  bool NextPathIndex(const Game::FishPathArray& paths, int& i) override {
    i = (i + 1) % static_cast<int>(paths.size());
    return true;
  }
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
    Game::DelegateFactoryRegistry::Instance().Register<LoopingFish>("Bench.LoopingFish");
    world.templates().LoadDirectory(Patch() / "templates");
    for (const char* name : {"FishSmall", "FishBig"}) {
      nlohmann::json t = *world.templates().Find(name);
      t["name"] = std::string("Loop") + name;
      for (auto& c : t["components"])
        if (c["type"] == "FishScript") c["fields"]["DelegateTypeName"] = "Bench.LoopingFish";
      world.templates().Add(t["name"], t);
    }
    lua_State* L = lua.L();
    lua_pushlightuserdata(L, &world);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
    gh::lua::Binder b(lua);
    Game::RegisterEventsLua(b);
    Game::RegisterInjectableScriptLua(b);
    Game::RegisterFishingLua(b);
    Game::InjectableScriptLuaPeer::InitWithLuaState(&lua);
    std::string error;
    lua.DoString(kPeers, "peers", error);

    Game::FarmFactory::Bind(world);
    std::mt19937 rng(7);
    Game::FishPathConfig::CheckVersion("bench-present");
    std::uniform_real_distribution<float> x(60, 964), y(40, 536), d(6, 12);
    for (int i = 1; i <= 20; ++i) {
      const float ax = x(rng), ay = y(rng), bx = x(rng), by = y(rng), cx = x(rng), cy = y(rng);
      const float t = d(rng);
      Game::FishPathConfig::StartPush(i);
      Game::FishPathConfig::PushData(t, ax, ay, 0, (ax + bx) / 2 + 40, (ay + by) / 2 - 30, 0, bx,
                                     by, 0);
      Game::FishPathConfig::PushData(t, (bx + cx) / 2 + 40, (by + cy) / 2 - 30, 0, cx, cy, 0);
      Game::FishPathConfig::PushData(t, (cx + ax) / 2 + 40, (cy + ay) / 2 - 30, 0, ax, ay, 0);
      Game::FishPathConfig::EndPush(false, false);
    }
    farm = Game::FarmFactory::CreateFarm("FishFarm");
    farm->SetBottom("BottomReef");
    farm->SetSeats({{200, 30}, {640, 30}, {1080, 30}, {640, 690}});
    for (int s = 0; s < 4; ++s) farm->SetGun(s, "Gun");
    std::uniform_real_distribution<double> pass(0, 30000);
    for (int i = 0; i < kFish; ++i)
      farm->CreateFish(i % 5 == 0 ? "LoopFishBig" : "LoopFishSmall", Peer("fishPeer"), i % 20 + 1,
                       2, 0, Game::FarmScript::NowD() - pass(rng), 1e30f);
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

BENCHMARK(BM_Frame<Table>)
    ->Name("Billiards/headless")
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(BM_Frame<Table>)
    ->Name("Billiards/drawn")
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(BM_Frame<Tank>)
    ->Name("FishTank/headless")
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(BM_Frame<Tank>)
    ->Name("FishTank/drawn")
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// Keeps each benchmark's wall time (the median with repetitions) and draw calls.
class FrameReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if ((run.run_type == Run::RT_Iteration && !medians.count(name)) || median) {
        times[name] = run.GetAdjustedRealTime();
        if (auto it = run.counters.find("draws/frame"); it != run.counters.end())
          draws[name] = it->second;
        if (median) medians[name] = true;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times, draws;
  std::map<std::string, bool> medians;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("LP_NUM_THREADS", "2", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FrameReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-12s %12s %12s %10s %12s %12s\n", "scene", "headless ms", "drawn ms", "ratio",
              "of 16.7 ms", "draws/frame");
  for (const char* scene : {"Billiards", "FishTank"}) {
    const double h = reporter.times[std::string(scene) + "/headless"];
    const double d = reporter.times[std::string(scene) + "/drawn"];
    if (h <= 0 || d <= 0) continue;
    std::printf("%-12s %12.3f %12.3f %10.2f %11.1f%% %12.1f\n", scene, h, d, d / h,
                d / 16.667 * 100, reporter.draws[std::string(scene) + "/drawn"]);
  }
  benchmark::Shutdown();
  return 0;
}
