// Frame time of a billiards game in a scene where a hundred games were made
// and ended before it, against the same game in a fresh scene, in the same
// run: ending a game must take all of it with it, or every later frame pays
// for the tables left behind. Each game is made and ended the way scripts do
// (CreateBilliardsGame, a turn, Destroy). Reported per frame of an idle,
// aiming game and as "after_100_vs_fresh"; the goal is about 1.
//
//   bench_billiards_lifecycle --benchmark_repetitions=9
//                             --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "audio/sound_manager.h"
#include "billiards/billiards_game.h"
#include "billiards/billiards_game_components.h"
#include "billiards/table_harness.h"
#include "ratio_reporter.h"

namespace {

using Game::Billiards::BilliardsGame;
using Game::Billiards::CueState;

constexpr double kFrame = 1.0 / 60;

// A scene that knows the game's templates.
std::unique_ptr<gh::World> MakeScene() {
  auto world = std::make_unique<gh::World>();
  world->application().screen = {1920, 1080, 320};
  Game::Billiards::testing::PrepareWorld(*world);
  Game::Billiards::RegisterBilliardsGameComponents(world->components());
  world->templates().LoadFile(Game::Billiards::testing::SamplePatch() /
                              "templates/billiards_game.json");
  Game::SoundManager::GetInstance(*world).SetSoundEnable(true);
  return world;
}

// A game in the middle of aiming, as a turn leaves it.
BilliardsGame& StartGame(gh::World& world) {
  BilliardsGame& game = BilliardsGame::CreateBilliardsGame(world, "BilliardsGame", {});
  game.ResetGame();
  gh::Vec3 position(0);
  game.SetTurn("default", CueState::Normal, position);
  game.SetAim(game.AimToTarget(1), false);
  for (int i = 0; i < 30; ++i) world.Tick(kFrame);  // the cue has flown in
  return game;
}

struct Scene {
  std::unique_ptr<gh::World> world;
  size_t objects = 0;
};

Scene& Fresh() {
  static Scene scene = [] {
    Scene s{MakeScene()};
    StartGame(*s.world);
    s.objects = s.world->ObjectCount();
    return s;
  }();
  return scene;
}

Scene& AfterAHundred() {
  static Scene scene = [] {
    Scene s{MakeScene()};
    for (int n = 0; n < 100; ++n) {
      StartGame(*s.world).Destroy();
      for (int i = 0; i < 3; ++i) s.world->Tick(kFrame);
    }
    StartGame(*s.world);
    s.objects = s.world->ObjectCount();
    return s;
  }();
  return scene;
}

void Frames(benchmark::State& state, Scene& scene) {
  for (auto _ : state) scene.world->Tick(kFrame);
  state.counters["objects"] = static_cast<double>(scene.objects);
}

void BM_FrameOfAFreshGame(benchmark::State& state) {
  Frames(state, Fresh());
}
void BM_FrameAfter100GamesEnded(benchmark::State& state) {
  Frames(state, AfterAHundred());
}

BENCHMARK(BM_FrameOfAFreshGame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameAfter100GamesEnded)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  gh::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double fresh = reporter.times["BM_FrameOfAFreshGame"];
  const double after = reporter.times["BM_FrameAfter100GamesEnded"];
  if (fresh > 0 && after > 0)
    std::printf("\nafter_100_vs_fresh = %.3f (objects %zu vs %zu)\n", after / fresh,
                AfterAHundred().objects, Fresh().objects);
  benchmark::Shutdown();
  return 0;
}
