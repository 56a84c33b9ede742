// Transforms on the path a fish frame takes, against plain structs doing the
// same arithmetic, in one run.
//
// Each frame, for each of 2000 fish (a root under a container at the origin,
// with one child shape 0.5 below it): the fish's place on its curve is set
// through Bezier1Translation (position and heading about z in one change,
// the heading put straight into the rotation), then the poses are read as
// the frame reads them: the fish's world position, rotation and scale (the
// 2D physics sync) and its child's world position and rotation (the sprite
// drawing, the child collider).
//   Engine  gh::Transform: dirty flags, change counts, cached world poses.
//   Bare    a struct per fish and child with the same local pose, whose
//           world pose is computed on every read with the same formulas
//           (quaternion to matrix, scaled columns, parent's matrix times the
//           child's local position), and nothing else: no flags, no counts.
// Run with --benchmark_repetitions and --benchmark_enable_random_interleaving
// (the program's defaults); the ratio engine / bare of the medians is
// printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fishing/game_utils.h"
#include "fishing/paths/translations.h"
#include "platform/engine/world.h"
#include "platform/math/math.h"
#include "ratio_reporter.h"

namespace {

using gh::Quat;
using gh::Vec3;

constexpr int kFish = 2000;
constexpr float kFrame = 1.0f / 60;
const Vec3 kChildOffset{0, -0.5f, 0};

struct Curve {
  Vec3 points[3];  // start, end, control
  float duration;
};

std::vector<Curve> Curves() {
  std::vector<Curve> curves;
  for (int i = 0; i < kFish; ++i) {
    float a = static_cast<float>(i) * 0.37f, r = 4 + static_cast<float>(i % 7);
    curves.push_back(
        {{Vec3(r * std::cos(a), r * std::sin(a), 0), Vec3(-r * std::cos(a), -r * std::sin(a), 0),
          Vec3(r * std::sin(a), -r * std::cos(a), 0)},
         8 + static_cast<float>(i % 5)});
  }
  return curves;
}

float TimeOn(const Curve& c, int frame, int i) {
  float t =
      std::fmod(static_cast<float>(frame) * kFrame + static_cast<float>(i) * 0.01f, c.duration);
  return t / c.duration;
}

struct Sink {
  float sum = 0;
  void Add(const Vec3& v) { sum += v.x + v.y + v.z; }
  void Add(const Quat& q) { sum += q.w + q.z; }
};

// ---- engine ---------------------------------------------------------------

struct EngineTank {
  gh::World world;
  std::vector<gh::Transform*> fish, children;
  std::vector<Curve> curves = Curves();
  int frame = 0;
  EngineTank() {
    gh::Transform& parent = world.CreateGameObject("FishParent").transform();
    for (int i = 0; i < kFish; ++i) {
      gh::Transform& f = world.CreateGameObject("fish").transform();
      f.SetParent(&parent, false);
      gh::Transform& c = world.CreateGameObject("shape").transform();
      c.SetParent(&f, false);
      c.SetLocalPosition(kChildOffset);
      fish.push_back(&f);
      children.push_back(&c);
    }
  }
  float Frame() {
    Sink sink;
    Game::Transilations::Bezier1Translation translation;
    for (int i = 0; i < kFish; ++i)
      translation.Translate(*fish[static_cast<size_t>(i)],
                            TimeOn(curves[static_cast<size_t>(i)], frame, i),
                            curves[static_cast<size_t>(i)].points);
    for (int i = 0; i < kFish; ++i) {
      const gh::Transform& f = *fish[static_cast<size_t>(i)];
      sink.Add(f.position()), sink.Add(f.rotation()), sink.Add(f.lossyScale());
      const gh::Transform& c = *children[static_cast<size_t>(i)];
      sink.Add(c.position()), sink.Add(c.rotation());
    }
    ++frame;
    return sink.sum;
  }
};

// ---- bare -----------------------------------------------------------------

struct BarePose {
  Vec3 position{0};
  Quat rotation = gh::math::kIdentity;
  Vec3 scale{1};
};

struct BareWorld {
  glm::mat3 toWorld;
  Vec3 position, scale;
  Quat rotation;
};

BareWorld WorldOf(const BarePose& local) {
  glm::mat3 m = glm::mat3_cast(local.rotation);
  m[0] *= local.scale.x, m[1] *= local.scale.y, m[2] *= local.scale.z;
  return {m, local.position, local.scale, local.rotation};
}

BareWorld WorldOf(const BarePose& local, const BareWorld& parent) {
  BareWorld own = WorldOf(local);
  return {parent.toWorld * own.toWorld, parent.toWorld * local.position + parent.position,
          parent.scale * local.scale, parent.rotation * local.rotation};
}

struct BareTank {
  std::vector<BarePose> fish, children;
  std::vector<Curve> curves = Curves();
  int frame = 0;
  BareTank() : fish(kFish), children(kFish) {
    for (BarePose& c : children) c.position = kChildOffset;
  }
  float Frame() {
    Sink sink;
    for (int i = 0; i < kFish; ++i) {
      const Curve& c = curves[static_cast<size_t>(i)];
      float t = TimeOn(c, frame, i);
      Vec3 p = Game::Transilations::BezierPoint(c.points[0], c.points[1], c.points[2], t);
      Vec3 d = Game::Transilations::BezierTangent(c.points[0], c.points[1], c.points[2], t);
      BarePose& f = fish[static_cast<size_t>(i)];
      f.position = {p.x, p.y, f.position.z};
      f.rotation =
          gh::math::WithEulerZ(f.rotation, Game::GameUtils::GetRotation(gh::Vec2(d.x, d.y)));
    }
    for (int i = 0; i < kFish; ++i) {
      BareWorld f = WorldOf(fish[static_cast<size_t>(i)]);
      sink.Add(f.position), sink.Add(f.rotation), sink.Add(f.scale);
      BareWorld c = WorldOf(children[static_cast<size_t>(i)], f);
      sink.Add(c.position), sink.Add(c.rotation);
    }
    ++frame;
    return sink.sum;
  }
};

void BM_EngineFishTransforms(benchmark::State& state) {
  EngineTank tank;
  for (auto _ : state) benchmark::DoNotOptimize(tank.Frame());
  state.counters["ns_per_fish"] = benchmark::Counter(
      kFish, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineFishTransforms)->Unit(benchmark::kMicrosecond);

void BM_BareFishTransforms(benchmark::State& state) {
  BareTank tank;
  for (auto _ : state) benchmark::DoNotOptimize(tank.Frame());
  state.counters["ns_per_fish"] = benchmark::Counter(
      kFish, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareFishTransforms)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Interleaved repetitions unless the command line says otherwise.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string repetitions = "--benchmark_repetitions=15";
  bool hasRepetitions = false, hasInterleave = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    hasRepetitions |= a.rfind("--benchmark_repetitions", 0) == 0;
    hasInterleave |= a.rfind("--benchmark_enable_random_interleaving", 0) == 0;
  }
  if (!hasInterleave) args.push_back(interleave.data());
  if (!hasRepetitions) args.push_back(repetitions.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  gh::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double engine = reporter.times["BM_EngineFishTransforms"],
         bare = reporter.times["BM_BareFishTransforms"];
  if (engine > 0 && bare > 0)
    std::printf(
        "\nfish transforms, engine / bare (medians): %.2f (%.0f / %.0f us per frame of %d fish)\n",
        engine / bare, engine, bare, kFish);
  benchmark::Shutdown();
  return 0;
}
