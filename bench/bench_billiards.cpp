// The billiards table's two hot paths, each against a bare baseline in the
// same run:
//
// - Key frame replay of all 16 balls, per frame: the engine's
//   BilliardsBalls::UpdateState (key frame queues, the fixed-step integrator,
//   the ball's position and the spin of its mesh written to their
//   transforms) against the same integrator on plain arrays that writes the
//   same poses (position, and the mesh turned in world space by the same
//   Euler angles) into plain structs. Reported as ns per frame.
// - A full break on the standard table in local physics until every ball
//   stands (the frame loop, the physics world with its reports, the balls'
//   per-step damping, sounds, pockets), against a bare Bullet world of the
//   same balls, rails, pockets and bed stepped the same way for the same
//   number of steps. Reported as CPU ms per simulated second and how many
//   times faster than real time.
// The ratios engine / bare (medians of the repetitions; run with
// --benchmark_repetitions and --benchmark_enable_random_interleaving) are
// printed at the end.
#include <benchmark/benchmark.h>
#include <time.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

#include "audio/sound_manager.h"
#include "billiards/table_harness.h"
#include "platform/physics3d/collider.h"
#include "ratio_reporter.h"

namespace {

using Game::Billiards::BallMoveStateData;
using Game::Billiards::CueState;
using Game::Billiards::testing::MakeStandardTable;
using Game::Billiards::testing::TableHarness;
using gh::Vec3;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// ---------------------------------------------------------------- replay

constexpr int kReplayFrames = 1200;  // 20 s of 60 frames per second per iteration
constexpr float kFrame = 1.0f / 60;
constexpr float kKeyStep = 0.1f;

// Key frames of a ball gliding back and forth across the table with damping.
std::vector<BallMoveStateData> KeyFrames(int ball) {
  std::vector<BallMoveStateData> frames;
  float x = -10 + static_cast<float>(ball), z = -20 + 2.5f * static_cast<float>(ball);
  float vx = 3 + 0.2f * static_cast<float>(ball), vz = 5 - 0.3f * static_cast<float>(ball);
  int count = static_cast<int>(kReplayFrames * kFrame / kKeyStep) + 4;
  for (int i = 0; i < count; ++i) {
    BallMoveStateData d;
    d.time = static_cast<float>(i) * kKeyStep;
    d.position = {x, 0, z};
    d.velocity = {vx, 0, vz};
    d.angularVelocity = 30;
    d.linearDamping = 0.1f;
    d.angularDamping = 0.2f;
    frames.push_back(d);
    x += vx * kKeyStep, z += vz * kKeyStep;
    if (std::abs(x) > 12) vx = -vx;
    if (std::abs(z) > 25) vz = -vz;
  }
  return frames;
}

// The integrator of the replay on plain data: the baseline. It writes what
// the engine writes into the ball's transforms, into plain poses.
struct BareBall {
  std::deque<BallMoveStateData> queue;
  BallMoveStateData current{};
  bool hasCurrent = false;
  float moveTime = 0, lastUpdated = 0, acc = 0;
  Vec3 p{0}, v{0}, a{0}, shown{0};
  float w = 0, theta = 0, linD = 0, angD = 0, accD = 0, shownRotation = 0;
  float rotationApplied = 0;
  Vec3 ballPosition{0};                         // the ball's world position
  gh::Quat meshRotation = gh::math::kIdentity;  // its mesh's world rotation

  void Next() {
    if (hasCurrent) {
      lastUpdated = current.time, acc = 0, p = current.position, v = current.velocity,
      a = current.accVelocity;
      w = current.angularVelocity, theta = current.rotation, linD = current.linearDamping;
      angD = current.angularDamping, accD = current.accDamping;
    }
    hasCurrent = !queue.empty();
    if (hasCurrent) current = queue.front(), queue.pop_front();
  }
  void Update(float dt) {
    if (!hasCurrent) Next();
    if (!hasCurrent) return;
    moveTime += dt;
    while (moveTime > current.time) {
      Next();
      if (!hasCurrent) return;
    }
    float step = moveTime - lastUpdated;
    lastUpdated += step, acc += step;
    const float h = 0.02f, fL = 1 / (1 + linD * h), fA = 1 / (1 + angD * h),
                fC = 1 / (1 + accD * h);
    while (acc >= h) {
      acc -= h, w *= fA, v = (v + a) * fL, a *= fC, p += v * h, theta += w * h;
    }
    float t = std::min(1.0f, std::max(0.0f, acc / h));
    shown = p + v * h * t;
    shownRotation = theta + w * h * t;
    if (glm::dot(current.position - shown, v) < 0) shown = current.position;
    // The engine's writes: the position, and the mesh turned in world space.
    ballPosition = shown;
    meshRotation = glm::normalize(
        gh::math::Euler(Vec3(2 * v.z, shownRotation - rotationApplied, -2 * v.x)) * meshRotation);
    rotationApplied = shownRotation;
  }
};

void BM_BareReplay16Balls(benchmark::State& state) {
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<BareBall> balls(16);
    for (int i = 0; i < 16; ++i) {
      auto frames = KeyFrames(i);
      balls[static_cast<size_t>(i)].queue.assign(frames.begin(), frames.end());
    }
    state.ResumeTiming();
    double start = ThreadCpuSeconds();
    for (int f = 0; f < kReplayFrames; ++f)
      for (auto& b : balls) b.Update(kFrame);
    cpu += ThreadCpuSeconds() - start;
    benchmark::DoNotOptimize(balls.front().ballPosition);
    benchmark::DoNotOptimize(balls.front().meshRotation);
  }
  state.counters["ns_per_frame"] =
      cpu * 1e9 / (static_cast<double>(state.iterations()) * kReplayFrames);
}

void BM_EngineReplay16Balls(benchmark::State& state) {
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<gh::World>();
    TableHarness& table = MakeStandardTable(*world);
    world->Tick(kFrame);
    std::vector<Game::Billiards::BallBase*> balls{table.balls->cueBall};
    for (auto* b : table.balls->objectBalls) balls.push_back(b);
    table.balls->ResetMoveState(false);
    for (size_t i = 0; i < balls.size(); ++i)
      for (const auto& d : KeyFrames(static_cast<int>(i))) balls[i]->_moveStateDatas.push_back(d);
    state.ResumeTiming();
    double start = ThreadCpuSeconds();
    for (int f = 0; f < kReplayFrames; ++f) table.balls->UpdateState(kFrame);
    cpu += ThreadCpuSeconds() - start;
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  double nanos = cpu * 1e9 / (static_cast<double>(state.iterations()) * kReplayFrames);
  state.counters["ns_per_frame"] = nanos;
}

// ---------------------------------------------------------------- break

constexpr float kStep = 0.02f;

// The standard table with a break shot ready: power 1 at the apex ball.
struct EngineBreak {
  std::unique_ptr<gh::World> world = std::make_unique<gh::World>();
  TableHarness* table = &MakeStandardTable(*world);
  EngineBreak() {
    Game::SoundManager::GetInstance(*world).SetSoundEnable(true);
    world->Tick(1.0 / 60);
  }
  ~EngineBreak() { Game::SoundManager::PurgeInstance(); }
  // Runs the shot to its end; the physics steps it took.
  std::int64_t Run() {
    auto& physics = gh::PhysicsWorld::Of(*world);
    std::int64_t before = physics.stepCount();
    table->Shoot(0, 1.0f, CueState::Break);
    for (int frame = 0; frame < 60 * 120 && !table->isBallsStanding; ++frame) world->Tick(1.0 / 60);
    return physics.stepCount() - before;
  }
};

std::int64_t BreakSteps() {
  static const std::int64_t steps = EngineBreak().Run();
  return steps;
}

// The same table geometry and balls in a Bullet world of their own.
struct BareBreak {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btRigidBody>> balls;

  // Shapes and poses are read from an instantiated table (which must outlive this).
  explicit BareBreak(gh::World& table) {
    world.setGravity(btVector3(0, -9.81f, 0));
    btDiscreteDynamicsWorld& source = gh::PhysicsWorld::Of(table).bullet();
    for (int i = 0; i < source.getNumCollisionObjects(); ++i) {
      btCollisionObject* o = source.getCollisionObjectArray()[i];
      if (!o->hasContactResponse()) continue;  // triggers are game logic
      if (auto* body = btRigidBody::upcast(o); body && !body->isStaticObject()) {
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, body->getCollisionShape(),
                                                      body->getLocalInertia());
        auto ball = std::make_unique<btRigidBody>(info);
        ball->setWorldTransform(body->getWorldTransform());
        ball->setLinearFactor(body->getLinearFactor());
        ball->setAngularFactor(body->getAngularFactor());
        ball->setFriction(body->getFriction());
        ball->setRestitution(body->getRestitution());
        ball->setDamping(body->getLinearDamping(), body->getAngularDamping());
        ball->setCcdMotionThreshold(body->getCcdMotionThreshold());
        ball->setCcdSweptSphereRadius(body->getCcdSweptSphereRadius());
        ball->setSleepingThresholds(body->getLinearSleepingThreshold(),
                                    body->getAngularSleepingThreshold());
        world.addRigidBody(ball.get());
        balls.push_back(std::move(ball));
      } else {
        auto copy = std::make_unique<btCollisionObject>();
        copy->setCollisionShape(o->getCollisionShape());
        copy->setWorldTransform(o->getWorldTransform());
        copy->setFriction(o->getFriction());
        copy->setRestitution(o->getRestitution());
        copy->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        world.addCollisionObject(copy.get());
        statics.push_back(std::move(copy));
      }
    }
    // The cue ball (the one at the head spot) leaves at the break's speed.
    for (auto& b : balls)
      if (std::abs(b->getWorldTransform().getOrigin().z() + 13.25f) < 0.01f)
        b->setLinearVelocity({0, 0, 100});
  }
  ~BareBreak() {
    for (auto& b : balls) world.removeRigidBody(b.get());
    for (auto& s : statics) world.removeCollisionObject(s.get());
  }
};

void ReportBreak(benchmark::State& state, double cpu, std::int64_t steps) {
  double simSeconds = static_cast<double>(steps) * kStep;
  double msPerSim = cpu * 1e3 / simSeconds;
  state.counters["sim_s_per_break"] = simSeconds / static_cast<double>(state.iterations());
  state.counters["cpu_ms_per_sim_s"] = msPerSim;
  state.counters["x_real_time"] = 1e3 / msPerSim;
}

void BM_BareBulletBreak(benchmark::State& state) {
  const std::int64_t steps = BreakSteps();
  EngineBreak table;  // source of the geometry
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto bare = std::make_unique<BareBreak>(*table.world);
    state.ResumeTiming();
    double start = ThreadCpuSeconds();
    for (std::int64_t i = 0; i < steps; ++i) bare->world.stepSimulation(kStep, 0, kStep);
    cpu += ThreadCpuSeconds() - start;
    state.PauseTiming();
    bare.reset();
    state.ResumeTiming();
  }
  ReportBreak(state, cpu, steps * state.iterations());
}

void BM_EngineBreak(benchmark::State& state) {
  double cpu = 0;
  std::int64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto shot = std::make_unique<EngineBreak>();
    state.ResumeTiming();
    double start = ThreadCpuSeconds();
    steps += shot->Run();
    cpu += ThreadCpuSeconds() - start;
    state.PauseTiming();
    shot.reset();
    state.ResumeTiming();
  }
  ReportBreak(state, cpu, steps);
}

}  // namespace

BENCHMARK(BM_BareReplay16Balls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineReplay16Balls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBulletBreak)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineBreak)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  gh::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* engine, const char* bare) {
    auto e = reporter.times.find(engine), b = reporter.times.find(bare);
    return e == reporter.times.end() || b == reporter.times.end() || b->second <= 0
               ? -1.0
               : e->second / b->second;
  };
  std::printf("\nreplay: engine / bare (same integrator, same pose writes) = %.2f\n",
              ratio("BM_EngineReplay16Balls", "BM_BareReplay16Balls"));
  std::printf("break:  engine / bare Bullet world (same steps) = %.2f\n",
              ratio("BM_EngineBreak", "BM_BareBulletBreak"));
  benchmark::Shutdown();
  return 0;
}
