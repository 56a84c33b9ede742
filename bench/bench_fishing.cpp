// One frame of a busy fish tank against a bare Box2D world of the same
// bodies, in the same run.
//
// The scene: the sample farm, 500 fish on looping paths (four in five small
// fish with one circle, one in five big fish with a box and two circles),
// 300 bullets bouncing between the four walls, Lua peers answering the hit
// test (one overlap in 40 is a hit: the fish hears OnHit and a new bullet is
// fired, as a script would) and every bounce. One frame is one world tick
// with exactly one physics step: fish updates, bullet updates, transform
// sync, the step, contact reports and the Lua hooks they call.
//
// The bare worlds: the same 500 kinematic sensor bodies moved along the same
// kind of paths with SetTransform and 300 bullet bodies in four walls, stepped
// once per iteration, in several set-ups:
//   Naive      every body collides with every other (bullets with bullets),
//              bullets flagged as bullets (swept against everything);
//   Filtered   category/mask bits: bullets meet fish and walls only, fish
//              and walls meet bullets only; bullets swept against walls only;
//   StaticFish as Filtered, with the fish as static bodies teleported along
//              their paths;
//   NoTOI      as Filtered, with thick box walls and continuous physics off.
// The scene uses the Filtered set-up (the farm's collision matrix, bullets
// "Discrete"). Printed at the end: per-frame times, the ratios of the frame
// to the bare steps, the share of a 16.7 ms frame, and heap allocations per
// frame of the scene in steady state.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include <box2d/box2d.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "effects/small_behaviours.h"
#include "fishing/bullets/bullet_script.h"
#include "fishing/farm_factory.h"
#include "fishing/farms/farm_script.h"
#include "fishing/fishes/fish_script.h"
#include "fishing/fishing_components.h"
#include "fishing/lua_fishing.h"
#include "fishing/paths/fish_path_config.h"
#include "fishing/paths/translations.h"
#include "platform/engine/world.h"
#include "platform/lua/bind.h"
#include "platform/physics2d/physics2d_components.h"
#include "platform/physics2d/physics2d_world.h"
#include "platform/render/render_components.h"
#include "platform/render/sprite_renderer.h"
#include "scripting/delegate_factory_registry.h"
#include "scripting/injectable_script_lua_peer.h"
#include "scripting/lua_injectable_script.h"
#include "scripting/registry/lua_registrations.h"

// Heap allocations, counted to show that pools keep them flat. The
// replacements pair malloc with free, which GCC cannot see across them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long long> g_allocations{0};
void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  return operator new(n);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

constexpr int kFish = 500;
constexpr int kBullets = 300;
constexpr int kPaths = 20;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kBulletSpeed = 8;

// World half extents of the sample tank on a 1334 x 750 screen.
constexpr float kHalfW = 3.75f * 1334.0f / 750.0f;
constexpr float kHalfH = 3.75f;

// Closed loops of three curved segments in design units (1024 x 576).
struct Loop {
  gh::Vec2 a, b, c;
  float duration;
};
std::vector<Loop> MakeLoops() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(60, 964), y(40, 536), d(6, 12);
  std::vector<Loop> loops;
  for (int i = 0; i < kPaths; ++i)
    loops.push_back({{x(rng), y(rng)}, {x(rng), y(rng)}, {x(rng), y(rng)}, d(rng)});
  return loops;
}

// Fish that swim their path round and round.
class LoopingFish : public Game::Fishes::Fish2D {
 public:
  bool NextPathIndex(const Game::FishPathArray& paths, int& i) override {
    i = (i + 1) % static_cast<int>(paths.size());
    return true;
  }
};

constexpr const char* kPeers = R"lua(
  hits, bounces, tests = 0, 0, 0
  fishPeer = {}
  function fishPeer.OnHit(fish, bullet) hits = hits + 1 end
  bulletPeer = {}
  function bulletPeer.OnTriggerFish(bullet, fish)
    tests = tests + 1
    return tests % 40 == 0
  end
  function bulletPeer.OnCollisionBound(bullet, name) bounces = bounces + 1; return false end
)lua";

class Scene {
 public:
  Scene() {
    world.application().screen = {1334, 750, 320};
    world.mutableTime().fixedDeltaTime = kStep;  // one step per frame
    auto& r = world.components();
    gh::RegisterPhysics2DComponents(r);
    gh::RegisterRenderComponents(r);
    gh::RegisterSpriteRenderer(r);
    Game::RegisterSmallBehaviours(r);
    Game::RegisterFishingComponents(r);
    Game::DelegateFactoryRegistry::Instance().Register<LoopingFish>("Bench.LoopingFish");
    auto dir =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "examples/patch/templates";
    for (const char* f :
         {"fish_farm.json", "fish_kinds.json", "fish_weapons.json", "fish_props.json"})
      world.templates().LoadFile(dir / f);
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
    if (!lua.DoString(kPeers, "peers", error)) std::fprintf(stderr, "%s\n", error.c_str());

    Game::FarmFactory::Bind(world);
    Game::FishPathConfig::CheckVersion("bench");
    auto loops = MakeLoops();
    for (int i = 0; i < kPaths; ++i) {
      const Loop& l = loops[static_cast<size_t>(i)];
      Game::FishPathConfig::StartPush(i + 1);
      auto mid = [](gh::Vec2 p, gh::Vec2 q) { return (p + q) * 0.5f + gh::Vec2(40, -30); };
      Game::FishPathConfig::PushData(l.duration, l.a.x, l.a.y, 0, mid(l.a, l.b).x, mid(l.a, l.b).y,
                                     0, l.b.x, l.b.y, 0);
      Game::FishPathConfig::PushData(l.duration, mid(l.b, l.c).x, mid(l.b, l.c).y, 0, l.c.x, l.c.y,
                                     0);
      Game::FishPathConfig::PushData(l.duration, mid(l.c, l.a).x, mid(l.c, l.a).y, 0, l.a.x, l.a.y,
                                     0);
      Game::FishPathConfig::EndPush(false, false);
    }
    farm = Game::FarmFactory::CreateFarm("FishFarm");
    // Stepped by the frame below (right after the fixed-step pass, where the
    // world would step it) so that the step's share can be timed.
    physics = &gh::Physics2DWorld::Of(world);
    physics->SetAutoSimulation(false);
    farm->SetSeats({{200, 30}, {667, 30}, {1134, 30}, {667, 720}});
    for (int s = 0; s < 4; ++s) farm->SetGun(s, "Gun");

    std::mt19937 rng(11);
    std::uniform_real_distribution<double> pass(0, 30000);
    for (int i = 0; i < kFish; ++i) {
      const char* prefab = i % 5 == 0 ? "LoopFishBig" : "LoopFishSmall";
      farm->CreateFish(prefab, Peer("fishPeer"), i % kPaths + 1, 2, 0,
                       Game::FarmScript::NowD() - pass(rng), std::numeric_limits<float>::max());
    }
    TopUpBullets();
    for (int i = 0; i < 120; ++i) Frame();  // settle: pools warm, contacts made
  }
  ~Scene() { Game::InjectableScriptLuaPeer::InitWithLuaState(nullptr); }

  gh::lua::TableRef Peer(const char* global) {
    lua_getglobal(lua.L(), global);
    gh::lua::TableRef t = gh::lua::TableRef::FromStack(lua.L(), -1);
    lua_pop(lua.L(), 1);
    return t;
  }

  void TopUpBullets() {
    int flying = farm->BulletParent->transform().childCount();
    for (; flying < kBullets; ++flying) {
      ++fired;
      float rotation = 15.0f + static_cast<float>((fired * 37) % 150);
      farm->FireBullet(fired % 3, "Bullet", Peer("bulletPeer"), rotation, kBulletSpeed);
    }
  }

  void Frame() {
    auto t0 = std::chrono::steady_clock::now();
    physics->Step(kStep);  // transform sync, Box2D, contact reports and their Lua hooks
    auto t1 = std::chrono::steady_clock::now();
    world.Tick(kStep);  // fish and bullet updates, routines, tweens
    TopUpBullets();     // the scripts fire again for the bullets that hit
    stepSeconds += std::chrono::duration<double>(t1 - t0).count();
  }

  int FishCount() const { return farm->FishParent->transform().childCount(); }
  // Bullets that left the tank (none should).
  int BulletsOutside() const {
    int n = 0;
    for (gh::Transform* t : farm->BulletParent->transform().children()) {
      gh::Vec3 p = t->position();
      n += std::fabs(p.x) > kHalfW + 0.2f || std::fabs(p.y) > kHalfH + 0.2f;
    }
    return n;
  }
  int BulletCount() const { return farm->BulletParent->transform().childCount(); }

  gh::World world;
  gh::lua::State lua;
  Game::FarmScript* farm = nullptr;
  gh::Physics2DWorld* physics = nullptr;
  int fired = 0;
  double stepSeconds = 0;
};

Scene& TheScene() {
  static Scene* scene = new Scene();
  return *scene;
}

void BM_FishSceneFrame(benchmark::State& state) {
  Scene& s = TheScene();
  long long allocations = 0, frames = 0;
  s.stepSeconds = 0;
  int firedBefore = s.fired;
  for (auto _ : state) {
    long long before = g_allocations.load();
    s.Frame();
    allocations += g_allocations.load() - before;
    ++frames;
  }
  state.counters["fish"] = s.FishCount();
  state.counters["bullets"] = s.BulletCount();
  state.counters["outside"] = s.BulletsOutside();
  state.counters["allocs/frame"] =
      frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
  state.counters["contacts"] = gh::Physics2DWorld::Of(s.world).contactCount();
  state.counters["fired/frame"] =
      frames ? static_cast<double>(s.fired - firedBefore) / static_cast<double>(frames) : 0;
  state.counters["step_ms"] = frames ? s.stepSeconds * 1000 / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_FishSceneFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- bare Box2D ---------------------------------------------------------

enum class Setup { Naive, Filtered, StaticFish, NoTOI };

constexpr uint16_t kFishBits = 1, kBulletBits = 2, kWallBits = 4;

b2Filter Filter(uint16_t category, uint16_t mask) {
  b2Filter f;
  f.categoryBits = category;
  f.maskBits = mask;
  return f;
}

class BareWorld {
 public:
  explicit BareWorld(Setup setup) : world_(b2Vec2(0, 0)), setup_(setup) {
    bool filtered = setup != Setup::Naive;
    world_.SetContinuousPhysics(setup != Setup::NoTOI);

    b2BodyDef wallDef;
    b2Body* walls = world_.CreateBody(&wallDef);
    b2FixtureDef wf;
    wf.restitution = 1;
    wf.friction = 0;
    if (filtered) wf.filter = Filter(kWallBits, kBulletBits);
    if (setup == Setup::NoTOI) {
      b2PolygonShape box;
      const float t = 1.0f;  // thick enough for a bullet's step
      box.SetAsBox(kHalfW + t, t, b2Vec2(0, kHalfH + t), 0);
      wf.shape = &box;
      walls->CreateFixture(&wf);
      box.SetAsBox(kHalfW + t, t, b2Vec2(0, -kHalfH - t), 0);
      walls->CreateFixture(&wf);
      box.SetAsBox(t, kHalfH + t, b2Vec2(kHalfW + t, 0), 0);
      walls->CreateFixture(&wf);
      box.SetAsBox(t, kHalfH + t, b2Vec2(-kHalfW - t, 0), 0);
      walls->CreateFixture(&wf);
    } else {
      b2EdgeShape edge;
      const b2Vec2 c[4] = {
          {-kHalfW, -kHalfH}, {kHalfW, -kHalfH}, {kHalfW, kHalfH}, {-kHalfW, kHalfH}};
      for (int i = 0; i < 4; ++i) {
        edge.SetTwoSided(c[i], c[(i + 1) % 4]);
        wf.shape = &edge;
        walls->CreateFixture(&wf);
      }
    }

    auto loops = MakeLoops();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pass(0, 30);
    const float scale = 2 * 3.75f / 576.0f;
    for (int i = 0; i < kFish; ++i) {
      const Loop& l = loops[static_cast<size_t>(i % kPaths)];
      Fish f;
      auto world = [&](gh::Vec2 p) {
        return gh::Vec3((p.x - 512) * scale, (p.y - 288) * scale, 0);
      };
      auto mid = [](gh::Vec2 p, gh::Vec2 q) { return (p + q) * 0.5f + gh::Vec2(40, -30); };
      f.segments = {{world(l.a), world(l.b), world(mid(l.a, l.b))},
                    {world(l.b), world(l.c), world(mid(l.b, l.c))},
                    {world(l.c), world(l.a), world(mid(l.c, l.a))}};
      f.duration = l.duration;
      f.time = pass(rng);
      b2BodyDef def;
      def.type = setup == Setup::StaticFish ? b2_staticBody : b2_kinematicBody;
      f.body = world_.CreateBody(&def);
      b2FixtureDef ff;
      ff.isSensor = true;
      if (filtered) ff.filter = Filter(kFishBits, kBulletBits);
      if (i % 5 == 0) {
        b2PolygonShape box;
        box.SetAsBox(0.3f, 0.6f);
        ff.shape = &box;
        f.body->CreateFixture(&ff);
        b2CircleShape head;
        head.m_radius = 0.3f;
        head.m_p.Set(0, 0.5f);
        ff.shape = &head;
        f.body->CreateFixture(&ff);
        head.m_radius = 0.25f;
        head.m_p.Set(0, -0.6f);
        f.body->CreateFixture(&ff);
      } else {
        b2CircleShape c;
        c.m_radius = 0.25f;
        ff.shape = &c;
        f.body->CreateFixture(&ff);
      }
      fish_.push_back(f);
    }
    MoveFish(0);

    // Fired as the scene fires them: from the three lower seats, fanned out.
    for (int i = 1; i <= kBullets; ++i) {
      const float seatX[3] = {(200 - 667) * 0.01f, 0.0f, (1134 - 667) * 0.01f};
      float rotation = (15.0f + static_cast<float>((i * 37) % 150)) * 3.1415927f / 180.0f;
      b2Vec2 dir(std::cos(rotation), std::sin(rotation));
      b2BodyDef def;
      def.type = b2_dynamicBody;
      def.bullet = setup == Setup::Naive;
      def.fixedRotation = true;
      def.position.Set(seatX[i % 3] + 0.6f * dir.x, (30 - 375) * 0.01f + 0.6f * dir.y);
      def.linearVelocity = kBulletSpeed * dir;
      b2Body* body = world_.CreateBody(&def);
      b2CircleShape c;
      c.m_radius = 0.08f;
      b2FixtureDef bf;
      bf.shape = &c;
      bf.density = 1;
      bf.friction = 0;
      bf.restitution = 1;
      bf.restitutionThreshold = 0;  // as in the scene: grazing bullets bounce too
      if (filtered) bf.filter = Filter(kBulletBits, kFishBits | kWallBits);
      body->CreateFixture(&bf);
      bullets_.push_back(body);
    }
    for (int i = 0; i < 120; ++i) Step();
  }

  void Step() {
    MoveFish(kStep);
    Refire();
    world_.Step(kStep, 8, 3);
  }
  int contacts() const { return world_.GetContactCount(); }

 private:
  struct Fish {
    std::vector<std::array<gh::Vec3, 3>> segments;
    float duration = 0;
    float time = 0;
    b2Body* body = nullptr;
  };
  void MoveFish(float dt) {
    for (Fish& f : fish_) {
      f.time = std::fmod(f.time + dt, f.duration * 3);
      int s = static_cast<int>(f.time / f.duration);
      float t = (f.time - static_cast<float>(s) * f.duration) / f.duration;
      const auto& p = f.segments[static_cast<size_t>(s)];
      gh::Vec3 at = Game::Transilations::BezierPoint(p[0], p[1], p[2], t);
      gh::Vec3 d = Game::Transilations::BezierTangent(p[0], p[1], p[2], t);
      f.body->SetTransform(b2Vec2(at.x, at.y), std::atan2(-d.x, d.y));
    }
  }

  // As in the scene, where about 2.5 bullets a frame hit and are fired
  // again: that many bullets go back to a seat with a new direction.
  void Refire() {
    refireCredit_ += 2.5f;
    for (; refireCredit_ >= 1; refireCredit_ -= 1) {
      ++fired_;
      const float seatX[3] = {(200 - 667) * 0.01f, 0.0f, (1134 - 667) * 0.01f};
      float rotation = (15.0f + static_cast<float>((fired_ * 37) % 150)) * 3.1415927f / 180.0f;
      b2Vec2 dir(std::cos(rotation), std::sin(rotation));
      b2Body* b = bullets_[static_cast<size_t>(fired_) % bullets_.size()];
      b->SetTransform(b2Vec2(seatX[fired_ % 3] + 0.6f * dir.x, (30 - 375) * 0.01f + 0.6f * dir.y),
                      0);
      b->SetLinearVelocity(kBulletSpeed * dir);
    }
  }

  b2World world_;
  Setup setup_;
  std::vector<Fish> fish_;
  std::vector<b2Body*> bullets_;
  float refireCredit_ = 0;
  int fired_ = 0;
};

template <Setup S>
void BM_BareBox2DStep(benchmark::State& state) {
  static BareWorld* world = new BareWorld(S);
  for (auto _ : state) world->Step();
  state.counters["contacts"] = world->contacts();
}
BENCHMARK(BM_BareBox2DStep<Setup::Naive>)
    ->Name("BM_BareStep_Naive")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_BareBox2DStep<Setup::Filtered>)
    ->Name("BM_BareStep_Filtered")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_BareBox2DStep<Setup::StaticFish>)
    ->Name("BM_BareStep_StaticFish")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_BareBox2DStep<Setup::NoTOI>)
    ->Name("BM_BareStep_NoTOI")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Collects the times so that the ratios can be printed after the run.
using gh::bench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto time = [&](const char* name) {
    auto it = reporter.times.find(name);
    return it == reporter.times.end() ? -1.0 : it->second;
  };
  double frame = time("BM_FishSceneFrame");
  std::printf(
      "\nGoal: the whole frame within 1.30 x the bare step of the same set-up (Filtered)\n");
  for (const char* bare : {"BM_BareStep_Naive", "BM_BareStep_Filtered", "BM_BareStep_StaticFish",
                           "BM_BareStep_NoTOI"}) {
    double t = time(bare);
    if (t > 0 && frame > 0)
      std::printf("%-24s %7.3f ms   frame / bare = %.2f\n", bare, t, frame / t);
  }
  if (frame > 0)
    std::printf("%-24s %7.3f ms   %.1f %% of a 16.7 ms frame\n", "BM_FishSceneFrame", frame,
                frame / 16.667 * 100);
  benchmark::Shutdown();
  return 0;
}
