// The fish tank at four sizes, each frame against bare Box2D worlds that
// make exactly the same contacts, all in one run.
//
// The scene: the sample farm with N fish on looping curved paths (four in
// five small fish with one circle, one in five big fish with a box and two
// circles) and M bullets bouncing between the four walls; Lua peers answer
// every hook. One frame is one world tick (exactly one physics step): the
// physics step with its transform sync and contact reports, the Lua hooks
// they call (OnTriggerFish for each fish a bullet meets, OnCollisionBound
// for each bounce, OnHit on a hit), fish and bullet updates, and the script
// firing again for the bullets that hit. Whether a meeting is a hit depends
// only on the pair (shot number + fish z-order, one in 40), so any world
// that makes the same contacts removes the same bullets.
//
// The bare worlds are built from the scene at the end of its warm-up (the
// same fish with the same shapes, paths and path times, the same bullets in
// flight, the same walls, filters and shot numbers) and then run on their
// own, doing the same per frame with bare parts: the path arithmetic and
// SetTransform for each fish, the Box2D step, the per-bullet bookkeeping of
// which fish it overlaps, the hit rule, and the refiring:
//   Box2D  every fish a kinematic sensor body in Box2D's broad phase, as a
//          plain Box2D program would have it;
//   Grid   the fish in a grid of their own (gh::BoxGrid, laid out once per
//          step) that each bullet queries once per step, bullets and walls
//          in Box2D (the scene's own scheme, without the engine around it).
// Before the timed runs, each bare world is checked against the scene over
// the same frames: the numbers of fish meetings, hits and bounces must agree.
//
// Two tanks: "Sample", the sample farm as shipped (twenty loops; the fish
// get denser as they get more), and "Scaled", whose camera (and with it the
// walls) grows with the number of fish so that the density stays that of
// 1000 fish in the sample farm, with as many loops per area at every size,
// each of the same size in the world, and every shot starting at a place of
// its own spread over the tank (not at the seats on its edge). There a
// bullet meets as many fish per frame at every size (the meetings, hits and
// bounces are printed per size), so the cost per object shows whether
// anything grows faster than the scene.
//
// Printed at the end: per-frame times (medians over the repetitions), the
// ratios scene / bare, the cost per object and its largest/smallest ratio
// across the sizes, the share of a 60 Hz frame, and the contact counts.
//
// For instruction counts (steadier than seconds on a shared machine):
//   valgrind --tool=callgrind --toggle-collect=ProfiledFrames
//     bench/bench_fishing --profile=scene:3000:500:sample:60
// (or box2d:..., grid:...): builds that world, warms it up, then runs the
// frames inside ProfiledFrames.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "effects/small_behaviours.h"
#include "fish_tank_setup.h"
#include "fishing/bullets/bullet_script.h"
#include "fishing/farm_factory.h"
#include "fishing/farms/farm_script.h"
#include "fishing/fishes/fish_script.h"
#include "fishing/fishing_components.h"
#include "fishing/game_utils.h"
#include "fishing/guns/gun_script.h"
#include "fishing/lua_fishing.h"
#include "fishing/paths/fish_path_config.h"
#include "fishing/paths/translations.h"
#include "platform/engine/world.h"
#include "platform/lua/bind.h"
#include "platform/physics2d/box_grid.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/physics2d_components.h"
#include "platform/physics2d/physics2d_math.h"
#include "platform/physics2d/physics2d_world.h"
#include "platform/physics2d/rigidbody2d.h"
#include "platform/render/render_components.h"
#include "platform/render/sprite_renderer.h"
#include "ratio_reporter.h"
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

using namespace bench_tank;

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kBulletSpeed = 8;
constexpr int kHitEvery = 40;
constexpr int kWarmUpFrames = 120;
constexpr int kCheckFrames = 120;

struct Size {
  int fish, bullets;
};
constexpr Size kSizes[] = {{300, 50}, {1000, 200}, {3000, 500}, {5000, 800}};
enum class Tank { Sample = 0, Scaled = 1 };
const char* TankName(Tank t) {
  return t == Tank::Sample ? "Sample" : "Scaled";
}
// Fish per area of the scaled tanks: 1000 fish in the sample farm.
constexpr int kScaledDensityFish = 1000;

// Each shot gets a peer of its own that knows its number.
constexpr const char* kPeers = R"lua(
  hits, bounces, tests = 0, 0, 0
  fishPeer = {}
  function fishPeer.OnHit(fish, bullet) hits = hits + 1 end
  local function bounce(bullet, name) bounces = bounces + 1; return false end
  function shotPeer(shot)
    return {
      OnTriggerFish = function(bullet, fish)
        tests = tests + 1
        return (shot + fish.ZOrder) % 40 == 0
      end,
      OnCollisionBound = bounce,
    }
  end
)lua";

// The direction a shot leaves its seat in, as the scene's script fires it.
float ShotRotation(int shot) {
  return 15.0f + static_cast<float>((shot * 37) % 150);
}

// The room between the walls.
struct Interior {
  gh::Vec2 lower{0}, upper{0};
};

// Where a shot starts in a scaled tank: a place inside the walls that only
// its number decides, spread evenly over the tank. Shots from the seats at
// the tank's edge would spend a share of their lives crossing the empty
// edge that grows with the tank, and meet fewer fish per frame the larger
// it is; shots from everywhere keep the bullets spread as evenly as the
// fish, so each meets as many per frame at every size.
gh::Vec2 ScatteredStart(int shot, const Interior& room) {
  auto mix = [](std::uint64_t x) {  // splitmix64
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
  };
  std::uint64_t h = mix(static_cast<std::uint64_t>(shot));
  auto unit = [](std::uint64_t bits) {  // in [0.05, 0.95)
    return 0.05f + 0.9f * static_cast<float>(bits & 0xffffff) / static_cast<float>(0x1000000);
  };
  gh::Vec2 size = room.upper - room.lower;
  return room.lower + gh::Vec2(size.x * unit(h), size.y * unit(h >> 32));
}

// What a frame made: for the check that bare worlds make the same contacts.
struct Tally {
  long long meetings = 0;  // a bullet starts to overlap a fish it did not overlap
  long long hits = 0;
  long long bounces = 0;
  bool operator==(const Tally&) const = default;
};

// Bullets touching fish now, and contacts touching now in all.
struct Touching {
  int fishBullet = 0;
  int all = 0;
};
int TouchingBox2DContacts(b2World& w) {
  int n = 0;
  for (b2Contact* c = w.GetContactList(); c; c = c->GetNext()) n += c->IsTouching();
  return n;
}

// ---- the scene ----------------------------------------------------------

// The box of a wall's shapes.
b2AABB WallBox(const gh::GameObject& wall) {
  const b2Body* body = wall.GetComponent<gh::Rigidbody2D>()->body();
  b2AABB box;
  box.lowerBound.Set(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
  box.upperBound = -box.lowerBound;
  for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    b2AABB part;
    f->GetShape()->ComputeAABB(&part, body->GetTransform(), 0);
    box.Combine(part);
  }
  return box;
}

// The room between the farm's four walls: from the inner side of one wall of
// each pair to the inner side of the other.
Interior InteriorOf(const Game::FarmScript& farm) {
  auto between = [](const b2AABB& a, const b2AABB& b, int axis) {
    const b2AABB& low = a.GetCenter()(axis) < b.GetCenter()(axis) ? a : b;
    const b2AABB& high = &low == &a ? b : a;
    return std::pair(low.upperBound(axis), high.lowerBound(axis));
  };
  auto [x0, x1] = between(WallBox(*farm.BoundsLeft), WallBox(*farm.BoundsRight), 0);
  auto [y0, y1] = between(WallBox(*farm.BoundsDown), WallBox(*farm.BoundsUp), 1);
  return {{x0, y0}, {x1, y1}};
}

class Scene {
 public:
  Scene(Size size, Tank tank) : size_(size), scatter(tank == Tank::Scaled) {
    world.application().screen = {1334, 750, 320};
    world.mutableTime().fixedDeltaTime = kFrame;  // one physics step per frame
    auto& r = world.components();
    gh::RegisterPhysics2DComponents(r);
    gh::RegisterRenderComponents(r);
    gh::RegisterSpriteRenderer(r);
    Game::RegisterSmallBehaviours(r);
    Game::RegisterFishingComponents(r);
    auto dir =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "examples/patch/templates";
    for (const char* f :
         {"fish_farm.json", "fish_kinds.json", "fish_weapons.json", "fish_props.json"})
      world.templates().LoadFile(dir / f);
    AddLoopingFishTemplates(world);
    nlohmann::json farmTemplate = *world.templates().Find("FishFarm");
    std::vector<Loop> loops = MakeLoops();
    if (tank == Tank::Scaled) {
      // Twenty loops per 1000 fish, each of one size in the world at every
      // size of tank (a little smaller than the smallest tank, so that
      // none spans a whole tank): a larger tank is more of the same, not
      // the same loops stretched and crowded with fish.
      float grow = std::sqrt(static_cast<float>(size.fish) / kScaledDensityFish);
      float smallest = std::sqrt(static_cast<float>(kSizes[0].fish) / kScaledDensityFish);
      int count =
          std::max(1, static_cast<int>(std::lround(kPaths * size.fish / kScaledDensityFish)));
      loops = MakeSmallLoops(count, 0.6f * smallest / grow);
      for (auto& child : farmTemplate["children"])
        if (child["name"] == "Camera") {
          auto& fields = child["components"][0]["fields"];
          fields["orthographicSize"] = fields["orthographicSize"].get<float>() * grow;
        }
    }
    farmTemplate["name"] = "BenchFarm";
    world.templates().Add("BenchFarm", farmTemplate);

    std::string error;
    if (!bench_tank::BindFishLua(world, lua, kPeers, error))
      std::fprintf(stderr, "%s\n", error.c_str());

    Game::FarmFactory::Bind(world);
    PushLoopPaths(loops, "bench");
    farm = Game::FarmFactory::CreateFarm("BenchFarm");
    physics = &gh::Physics2DWorld::Of(world);
    farm->SetSeats({{200, 30}, {667, 30}, {1134, 30}, {667, 720}});
    for (int s = 0; s < 4; ++s) farm->SetGun(s, "Gun");
    room = InteriorOf(*farm);
    Game::FarmFactory::PrepareBullet("Bullet", size.bullets);

    std::mt19937 rng(11);
    std::uniform_real_distribution<double> pass(0, 30000);
    // Paths drawn at random, not in turn: fish take their z-order in turn,
    // so fish i on path i % kPaths would give every path fish of two z-orders
    // modulo 40 only, and a bullet could hit the fish of one path in twenty,
    // at a rate that changes with the tank's geometry.
    std::uniform_int_distribution<int> path(1, static_cast<int>(loops.size()));
    for (int i = 0; i < size.fish; ++i) {
      const char* prefab = i % 5 == 0 ? "LoopFishBig" : "LoopFishSmall";
      farm->CreateFish(prefab, Peer("fishPeer"), path(rng), 2, 0,
                       Game::FarmScript::NowD() - pass(rng), std::numeric_limits<float>::max());
    }
    TopUpBullets();
  }
  ~Scene() { Game::InjectableScriptLuaPeer::InitWithLuaState(nullptr); }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  gh::lua::TableRef Peer(const char* global) {
    lua_getglobal(lua.L(), global);
    gh::lua::TableRef t = gh::lua::TableRef::FromStack(lua.L(), -1);
    lua_pop(lua.L(), 1);
    return t;
  }
  gh::lua::TableRef ShotPeer(int shot) {
    lua_State* L = lua.L();
    lua_getglobal(L, "shotPeer");
    lua_pushinteger(L, shot);
    lua_call(L, 1, 1);
    gh::lua::TableRef t = gh::lua::TableRef::FromStack(L, -1);
    lua_pop(L, 1);
    return t;
  }

  void TopUpBullets() {
    int flying = farm->BulletParent->transform().childCount();
    for (; flying < size_.bullets; ++flying) {
      ++fired;
      farm->FireBullet(fired % 3, "Bullet", ShotPeer(fired), ShotRotation(fired), kBulletSpeed);
      gh::GameObject& bullet = farm->BulletParent->transform().GetChild(flying)->gameObject();
      if (scatter) {
        gh::Vec2 start = ScatteredStart(fired, room);
        if (auto* rb = bullet.GetComponent<Game::BulletScript>()->RigidBody())
          rb->SetPosition(start);
        bullet.transform().SetPosition({start.x, start.y, -1});
      }
      if (recordShots) shotOf[bullet.InstanceId()] = fired;
    }
  }

  void Frame() {
    world.Tick(kFrame);  // physics step and its hooks, fish and bullet updates
    TopUpBullets();      // the script fires again for the bullets that hit
  }

  double LuaNumber(const char* global) {
    lua_getglobal(lua.L(), global);
    double v = lua_tonumber(lua.L(), -1);
    lua_pop(lua.L(), 1);
    return v;
  }
  Tally Totals() {
    return {static_cast<long long>(LuaNumber("tests")), static_cast<long long>(LuaNumber("hits")),
            static_cast<long long>(LuaNumber("bounces"))};
  }
  Touching TouchingNow() const {
    int box2d = TouchingBox2DContacts(*physics->b2());
    int all = physics->contactCount() - physics->b2()->GetContactCount() + box2d;
    return {all - box2d, all};
  }
  int FishCount() const { return farm->FishParent->transform().childCount(); }
  int BulletCount() const { return farm->BulletParent->transform().childCount(); }

  Size size_;
  gh::World world;
  gh::lua::State lua;
  Game::FarmScript* farm = nullptr;
  gh::Physics2DWorld* physics = nullptr;
  int fired = 0;
  // Scaled tanks start each shot at a place of its own (ScatteredStart).
  bool scatter = false;
  Interior room;
  // Bullet object -> its shot number, until the bare worlds are made from the scene.
  bool recordShots = true;
  std::map<std::uint64_t, int> shotOf;
};

// ---- bare worlds ----------------------------------------------------------

// A fixture's shape, filter and material, copied from the scene.
struct FixtureCopy {
  std::unique_ptr<b2Shape> shape;
  b2Filter filter;
  bool sensor = false;
  float friction = 0, restitution = 0, threshold = 0, density = 0;
};
FixtureCopy CopyFixture(const b2Fixture& f) {
  FixtureCopy c;
  switch (f.GetType()) {
    case b2Shape::e_circle:
      c.shape = std::make_unique<b2CircleShape>(*static_cast<const b2CircleShape*>(f.GetShape()));
      break;
    case b2Shape::e_polygon:
      c.shape = std::make_unique<b2PolygonShape>(*static_cast<const b2PolygonShape*>(f.GetShape()));
      break;
    default:
      c.shape = std::make_unique<b2EdgeShape>(*static_cast<const b2EdgeShape*>(f.GetShape()));
      break;
  }
  c.filter = f.GetFilterData();
  c.sensor = f.IsSensor();
  c.friction = f.GetFriction();
  c.restitution = f.GetRestitution();
  c.threshold = f.GetRestitutionThreshold();
  c.density = f.GetDensity();
  return c;
}
b2Fixture* Recreate(b2Body& body, const FixtureCopy& c) {
  b2FixtureDef def;
  def.shape = c.shape.get();
  def.filter = c.filter;
  def.isSensor = c.sensor;
  def.friction = c.friction;
  def.restitution = c.restitution;
  def.restitutionThreshold = c.threshold;
  def.density = c.density;
  return body.CreateFixture(&def);
}

// A fish as the bare worlds move it: its path, where it is on it, its shapes.
struct BareFish {
  Game::SharedFishPath paths;
  int index = 0;
  float time = 0;
  int zOrder = 0;
  std::vector<FixtureCopy> fixtures;
  b2Body* body = nullptr;  // Box2D world
  std::vector<int> items;  // grid: where its boxes are in the list the grid is made of
  b2Transform xf;          // grid
  // The scene's fish step: path time, looping segments, the flat curve,
  // the heading turned into the body's angle.
  void Advance(float dt) {
    const Game::FishPathArray& p = *paths;
    time += dt;
    while (time > p[static_cast<size_t>(index)].Duration) {
      float previous = p[static_cast<size_t>(index)].Duration;
      index = (index + 1) % static_cast<int>(p.size());
      time -= previous;
    }
    const Game::FishPath& s = p[static_cast<size_t>(index)];
    float t = std::clamp(time / s.Duration, 0.0f, 1.0f);
    gh::Vec3 at = Game::Transilations::BezierPoint(s.StartPoint, s.EndedPoint, s.CtrlPoint, t);
    gh::Vec3 d = Game::Transilations::BezierTangent(s.StartPoint, s.EndedPoint, s.CtrlPoint, t);
    float heading = Game::GameUtils::GetRotation(gh::Vec2(d.x, d.y));
    // The turn the scene's trigger proxies get from the fish's flat rotation
    // (under untouched parents: normalised once on the way into the local pose).
    gh::Quat q = glm::normalize(gh::math::WithEulerZ(gh::math::kIdentity, heading));
    xf = b2Transform(b2Vec2(at.x, at.y), gh::RotOf(gh::ZTurnOf(q)));
  }
};

struct BareBullet {
  int shot = 0;
  bool flying = false;
  std::vector<std::pair<int, int>> overlapping;  // fish index, fixtures overlapping
  b2Body* body = nullptr;
};

// What the two bare worlds share: walls, bullets, the hit rule, refiring.
class BareBase {
 public:
  explicit BareBase(Scene& scene)
      : world_(b2Vec2(0, 0)),
        size_(scene.size_),
        fired_(scene.fired),
        scatter_(scene.scatter),
        room_(scene.room) {
    gh::Physics2DWorld& physics = *scene.physics;
    world_.SetContinuousPhysics(physics.continuousPhysics());
    world_.SetGravity(gh::ToB2(physics.gravity()));
    for (gh::GameObject* wall : {scene.farm->BoundsUp, scene.farm->BoundsDown,
                                 scene.farm->BoundsLeft, scene.farm->BoundsRight}) {
      b2Body* source = wall->GetComponent<gh::Rigidbody2D>()->body();
      b2BodyDef def;
      def.position = source->GetPosition();
      def.angle = source->GetAngle();
      b2Body* body = world_.CreateBody(&def);
      for (const b2Fixture* f = source->GetFixtureList(); f; f = f->GetNext()) {
        walls_.push_back(CopyFixture(*f));
        Recreate(*body, walls_.back());
      }
    }
    for (gh::Transform* t : scene.farm->BulletParent->transform().children()) {
      auto* script = t->gameObject().GetComponent<Game::BulletScript>();
      b2Body* source = script->RigidBody()->body();
      if (!bulletFixture_.shape) bulletFixture_ = CopyFixture(*source->GetFixtureList());
      b2BodyDef def;
      def.type = b2_dynamicBody;
      def.position = source->GetPosition();
      def.angle = source->GetAngle();
      def.linearVelocity = source->GetLinearVelocity();
      def.fixedRotation = source->IsFixedRotation();
      def.gravityScale = source->GetGravityScale();
      def.linearDamping = source->GetLinearDamping();
      def.angularDamping = source->GetAngularDamping();
      def.userData.pointer = bullets_.size() + 1;
      BareBullet b;
      b.shot = scene.shotOf.at(t->gameObject().InstanceId());
      b.flying = true;
      b.body = world_.CreateBody(&def);
      Recreate(*b.body, bulletFixture_);
      bullets_.push_back(std::move(b));
    }
    // Where the script fires from: the muzzle of a seat's gun, as the farm computes it.
    for (int s = 0; s < 3; ++s) {
      gh::Transform& seat = *scene.farm->Seats[static_cast<size_t>(s)];
      auto* gun = seat.GetChild(0)->gameObject().GetComponent<Game::GunScript>();
      seatCenter_[s] = gh::Vec2(gun->transform().position());
      fireRadius_[s] = gun->FireRadius * scene.farm->WorldScale();
    }
    for (gh::Transform* t : scene.farm->FishParent->transform().children()) {
      auto* fish = t->gameObject().GetComponent<Game::FishScript>();
      BareFish f;
      f.paths = fish->Paths();
      f.index = fish->PathIndex();
      f.time = fish->PathMoveTime();
      f.zOrder = fish->ZOrder();
      for (const b2Fixture* x = fish->RigidBody()->body()->GetFixtureList(); x; x = x->GetNext())
        f.fixtures.push_back(CopyFixture(*x));
      f.Advance(0);
      fish_.push_back(std::move(f));
    }
  }
  virtual ~BareBase() = default;

  virtual void Frame() = 0;
  virtual Touching TouchingNow() = 0;
  const Tally& totals() const { return tally_; }
  b2World& world() { return world_; }

 protected:
  // A bullet starts or stops overlapping one fixture of a fish: the scene's
  // bookkeeping (a fish is offered once while any of its shapes overlaps)
  // and the hit rule.
  void Enter(int bulletIndex, int fishIndex) {
    BareBullet& b = bullets_[static_cast<size_t>(bulletIndex)];
    if (!b.flying) return;
    for (auto& [fish, count] : b.overlapping)
      if (fish == fishIndex) {
        ++count;
        return;
      }
    b.overlapping.emplace_back(fishIndex, 1);
    ++tally_.meetings;
    if ((b.shot + fish_[static_cast<size_t>(fishIndex)].zOrder) % kHitEvery == 0) {
      ++tally_.hits;
      Remove(b);
    }
  }
  void Exit(int bulletIndex, int fishIndex) {
    BareBullet& b = bullets_[static_cast<size_t>(bulletIndex)];
    auto it = std::find_if(b.overlapping.begin(), b.overlapping.end(),
                           [&](const auto& e) { return e.first == fishIndex; });
    if (it == b.overlapping.end()) return;
    if (it->second > 1)
      --it->second;
    else
      b.overlapping.erase(it);
  }
  void Bounce(int bulletIndex) {
    if (bullets_[static_cast<size_t>(bulletIndex)].flying) ++tally_.bounces;
  }
  virtual void Remove(BareBullet& b) {
    b.flying = false;
    b.overlapping.clear();
    removed_.push_back(&b);
  }
  // The script fires again for each bullet that hit, from the next seat.
  void Refire() {
    for (BareBullet* b : removed_) {
      ++fired_;
      float rotation = ShotRotation(fired_);
      gh::Vec2 d = Game::GameUtils::GetDirection(rotation);
      int seat = fired_ % 3;
      gh::Vec2 muzzle =
          scatter_ ? ScatteredStart(fired_, room_) : seatCenter_[seat] + d * fireRadius_[seat];
      b->shot = fired_;
      b->flying = true;
      gh::Vec2 v = d * kBulletSpeed;
      b->body->SetTransform(gh::ToB2(muzzle), Game::GameUtils::GetRotation(v) * gh::math::kDeg2Rad);
      b->body->SetLinearVelocity(gh::ToB2(v));
      b->body->SetEnabled(true);
    }
    removed_.clear();
  }

  b2World world_;
  Size size_;
  int fired_;
  bool scatter_;
  Interior room_;
  std::vector<FixtureCopy> walls_;
  FixtureCopy bulletFixture_;
  std::vector<BareBullet> bullets_;
  std::vector<BareFish> fish_;
  std::vector<BareBullet*> removed_;
  gh::Vec2 seatCenter_[3];
  float fireRadius_[3] = {0, 0, 0};
  Tally tally_;
};

// Every fish a kinematic sensor body in Box2D's broad phase.
class BareBox2D : public BareBase, public b2ContactListener {
 public:
  explicit BareBox2D(Scene& scene) : BareBase(scene) {
    for (size_t i = 0; i < fish_.size(); ++i) {
      BareFish& f = fish_[i];
      b2BodyDef def;
      def.type = b2_kinematicBody;
      def.position = f.xf.p;
      def.angle = f.xf.q.GetAngle();
      def.userData.pointer = kFishTag | i;
      f.body = world_.CreateBody(&def);
      for (const FixtureCopy& c : f.fixtures) Recreate(*f.body, c);
    }
    world_.SetContactListener(this);
  }

  void Frame() override {
    world_.Step(kFrame, 8, 3);
    // Fish meetings before bounces, as the scene reports them; the ends that
    // switching a hit bullet off causes change nothing and are not kept.
    std::stable_partition(events_.begin(), events_.end(),
                          [](const Event& e) { return e.fish >= 0; });
    listening_ = false;
    for (const auto& [begin, bullet, fish] : events_) {
      if (fish < 0)
        Bounce(bullet);
      else if (begin)
        Enter(bullet, fish);
      else
        Exit(bullet, fish);
    }
    listening_ = true;
    events_.clear();
    for (BareFish& f : fish_) {
      f.Advance(kFrame);
      f.body->SetTransform(f.xf.p, f.xf.q.GetAngle());
    }
    Refire();
  }
  Touching TouchingNow() override {
    Touching t;
    for (b2Contact* c = world_.GetContactList(); c; c = c->GetNext())
      if (c->IsTouching()) {
        ++t.all;
        t.fishBullet += c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
      }
    return t;
  }

  void BeginContact(b2Contact* c) override { Note(c, true); }
  void EndContact(b2Contact* c) override { Note(c, false); }

 private:
  static constexpr uintptr_t kFishTag = uintptr_t{1} << 40;
  void Note(b2Contact* c, bool begin) {
    if (!listening_) return;
    uintptr_t a = c->GetFixtureA()->GetBody()->GetUserData().pointer;
    uintptr_t b = c->GetFixtureB()->GetBody()->GetUserData().pointer;
    if (a == 0 || (a & kFishTag)) std::swap(a, b);  // a: the bullet (walls have 0)
    if (a == 0 || (a & kFishTag)) return;
    int bullet = static_cast<int>(a - 1);
    if (b & kFishTag)
      events_.push_back({begin, bullet, static_cast<int>(b & ~kFishTag)});
    else if (begin)
      events_.push_back({true, bullet, -1});
  }
  void Remove(BareBullet& b) override {
    BareBase::Remove(b);
    b.body->SetEnabled(false);  // as the scene's pool does, ending its contacts
  }
  struct Event {
    bool begin;
    int bullet, fish;
  };
  std::vector<Event> events_;
  bool listening_ = true;
};

// The fish in a grid of their own, laid out and queried by each bullet once per step.
class BareGrid : public BareBase, public b2ContactListener {
 public:
  explicit BareGrid(Scene& scene) : BareBase(scene) {
    for (size_t i = 0; i < fish_.size(); ++i) {
      BareFish& f = fish_[i];
      for (size_t k = 0; k < f.fixtures.size(); ++k) {
        f.items.push_back(static_cast<int>(items_.size()));
        items_.push_back({BoxOf(f, k), static_cast<int>(i << 8 | k)});
      }
    }
    world_.SetContactListener(this);
  }

  void Frame() override {
    FindOverlaps();  // at the poses the step starts from, as Box2D's own sensors
    world_.Step(kFrame, 8, 3);
    // Reported after the step: fish meetings, then bounces.
    for (const Overlap& o : ended_) Exit(o.bullet, o.fixture >> 8);
    for (const Overlap& o : began_) Enter(o.bullet, o.fixture >> 8);
    ended_.clear();
    began_.clear();
    for (int bullet : bounces_) Bounce(bullet);
    bounces_.clear();
    for (BareFish& f : fish_) {
      f.Advance(kFrame);
      for (size_t k = 0; k < f.items.size(); ++k)
        items_[static_cast<size_t>(f.items[k])].box = BoxOf(f, k);
    }
    Refire();
  }
  Touching TouchingNow() override {
    int box2d = TouchingBox2DContacts(world_);
    return {static_cast<int>(overlaps_.size()), static_cast<int>(overlaps_.size()) + box2d};
  }

  void BeginContact(b2Contact* c) override {
    uintptr_t a = c->GetFixtureA()->GetBody()->GetUserData().pointer;
    uintptr_t b = c->GetFixtureB()->GetBody()->GetUserData().pointer;
    if (a + b > 0) bounces_.push_back(static_cast<int>(a + b - 1));  // a bullet and a wall
  }

  bool Met(int key) {
    BareFish& f = fish_[static_cast<size_t>(key >> 8)];
    const FixtureCopy& c = f.fixtures[static_cast<size_t>(key & 0xff)];
    const b2Filter& a = query_.filter;
    if ((a.maskBits & c.filter.categoryBits) == 0 || (a.categoryBits & c.filter.maskBits) == 0)
      return true;
    if (b2TestOverlap(query_.shape, 0, c.shape.get(), 0, query_.xf, f.xf))
      found_.push_back({query_.bullet, key});
    return true;
  }

 private:
  static b2AABB BoxOf(const BareFish& f, size_t k) {
    b2AABB box;
    f.fixtures[k].shape->ComputeAABB(&box, f.xf, 0);
    return box;
  }
  // Bullet index and fish fixture key; kept sorted.
  struct Overlap {
    int bullet, fixture;
    auto operator<=>(const Overlap&) const = default;
  };
  void FindOverlaps() {
    found_.clear();
    grid_.Build(items_);
    for (size_t i = 0; i < bullets_.size(); ++i) {
      BareBullet& b = bullets_[i];
      if (!b.flying) continue;
      b2Fixture* f = b.body->GetFixtureList();
      query_ = {static_cast<int>(i), f->GetShape(), b.body->GetTransform(), f->GetFilterData(), {}};
      f->GetShape()->ComputeAABB(&query_.box, query_.xf, 0);
      grid_.Query(query_.box, [this](const gh::BoxGrid::Item& item) { return Met(item.id); });
    }
    std::sort(found_.begin(), found_.end());
    std::set_difference(overlaps_.begin(), overlaps_.end(), found_.begin(), found_.end(),
                        std::back_inserter(ended_));
    std::set_difference(found_.begin(), found_.end(), overlaps_.begin(), overlaps_.end(),
                        std::back_inserter(began_));
    overlaps_.swap(found_);
  }
  void Remove(BareBullet& b) override {
    BareBase::Remove(b);
    b.body->SetEnabled(false);
    int index = static_cast<int>(&b - bullets_.data());
    std::erase_if(overlaps_, [&](const Overlap& o) { return o.bullet == index; });
  }

  struct Query {
    int bullet = 0;
    const b2Shape* shape = nullptr;
    b2Transform xf;
    b2Filter filter;
    b2AABB box;
  } query_;
  std::vector<gh::BoxGrid::Item> items_;  // every fish's boxes, key: fish << 8 | fixture
  gh::BoxGrid grid_;
  std::vector<Overlap> overlaps_, found_, began_, ended_;
  std::vector<int> bounces_;
};

// ---- the runs -------------------------------------------------------------
//
// The fish engine keeps process-wide state (the factory bound to one scene,
// the current farm, the Lua peer hook), so one process holds one scene: a
// run of this program without --fish_size runs itself once per size and
// tank, --fish_rounds times over (3 unless told), each child timing its
// scene and the two bare worlds interleaved, and prints the table of all of
// them at the end.

struct Variant {
  Size size;
  Tank tank;
  std::unique_ptr<Scene> scene;
  std::unique_ptr<BareBox2D> box2d;
  std::unique_ptr<BareGrid> grid;
  bool checked = false;
};
Variant* g_variant = nullptr;

// The bare worlds start from the scene before its first step (no contact
// yet), then all three run the same frames: warm-up (pools, contacts), then
// the check that they make the same contacts.
std::unique_ptr<Variant> MakeVariant(Size size, Tank tank) {
  auto v = std::make_unique<Variant>();
  v->size = size;
  v->tank = tank;
  v->scene = std::make_unique<Scene>(size, tank);
  v->box2d = std::make_unique<BareBox2D>(*v->scene);
  v->grid = std::make_unique<BareGrid>(*v->scene);
  v->scene->recordShots = false;
  v->scene->shotOf.clear();
  long long touching[3] = {0, 0, 0};
  for (int i = 0; i < kWarmUpFrames + kCheckFrames; ++i) {
    v->scene->Frame(), v->box2d->Frame(), v->grid->Frame();
    touching[0] += v->scene->TouchingNow().all;
    touching[1] += v->box2d->TouchingNow().all;
    touching[2] += v->grid->TouchingNow().all;
  }
  Tally scene = v->scene->Totals();
  double bulletFrames = static_cast<double>(size.bullets) * (kWarmUpFrames + kCheckFrames);
  auto show = [&](const char* what, const Tally& t, long long touched) {
    std::fprintf(
        stderr,
        "  %-6s contacts %lld, fish met %lld, hits %lld, bounces %lld"
        " (a bullet a frame: %.2f, %.3f, %.4f, %.4f)\n",
        what, touched, t.meetings, t.hits, t.bounces, static_cast<double>(touched) / bulletFrames,
        static_cast<double>(t.meetings) / bulletFrames, static_cast<double>(t.hits) / bulletFrames,
        static_cast<double>(t.bounces) / bulletFrames);
  };
  std::fprintf(stderr, "%d fish, %d bullets, %s tank, %d frames (touching contacts summed):\n",
               size.fish, size.bullets, TankName(tank), kWarmUpFrames + kCheckFrames);
  show("scene", scene, touching[0]);
  show("Box2D", v->box2d->totals(), touching[1]);
  show("Grid", v->grid->totals(), touching[2]);
  auto same = [&](const Tally& t, long long touched) {
    return touched == touching[0] && t.hits == scene.hits && t.bounces == scene.bounces;
  };
  v->checked = same(v->box2d->totals(), touching[1]) && same(v->grid->totals(), touching[2]);
  if (!v->checked) std::fprintf(stderr, "  NOT THE SAME CONTACTS\n");
  return v;
}

void Counters(benchmark::State& state, const Variant& v, Touching t) {
  state.counters["objects"] = v.size.fish + v.size.bullets;
  state.counters["touching"] = t.all;
  state.counters["fish_bullet"] = t.fishBullet;
  state.counters["same_contacts"] = v.checked;
}

void BM_Scene(benchmark::State& state) {
  Variant& v = *g_variant;
  Scene& s = *v.scene;
  long long allocations = 0, frames = 0;
  for (auto _ : state) {
    long long before = g_allocations.load();
    s.Frame();
    allocations += g_allocations.load() - before;
    ++frames;
  }
  Counters(state, v, s.TouchingNow());
  state.counters["fish"] = s.FishCount();
  state.counters["bullets"] = s.BulletCount();
  state.counters["allocs/frame"] =
      frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
}

template <class Bare>
void BM_Bare(benchmark::State& state) {
  Variant& v = *g_variant;
  Bare& bare = [&]() -> Bare& {
    if constexpr (std::is_same_v<Bare, BareBox2D>)
      return *v.box2d;
    else
      return *v.grid;
  }();
  for (auto _ : state) bare.Frame();
  Counters(state, v, bare.TouchingNow());
}

// Runs frames of one world under callgrind's collection (see the top).
__attribute__((noinline)) void ProfiledFrames(const std::function<void()>& frame, int frames) {
  for (int i = 0; i < frames; ++i) frame();
}

Tank TankFrom(const char* name) {
  return std::strcmp(name, "scaled") == 0 || std::strcmp(name, "1") == 0 ? Tank::Scaled
                                                                         : Tank::Sample;
}

int Profile(const std::string& spec) {
  // kind:fish:bullets:tank:frames
  char kind[16] = {0}, tank[16] = {0};
  int fish = 0, bullets = 0, frames = 0;
  if (std::sscanf(spec.c_str(), "%15[^:]:%d:%d:%15[^:]:%d", kind, &fish, &bullets, tank, &frames) !=
      5)
    return std::fprintf(stderr, "--profile=kind:fish:bullets:tank:frames\n"), 2;
  Scene scene({fish, bullets}, TankFrom(tank));
  std::unique_ptr<BareBase> bare;
  if (std::strcmp(kind, "box2d") == 0) bare = std::make_unique<BareBox2D>(scene);
  if (std::strcmp(kind, "grid") == 0) bare = std::make_unique<BareGrid>(scene);
  for (int i = 0; i < kWarmUpFrames; ++i) bare ? bare->Frame() : scene.Frame();
  if (bare)
    ProfiledFrames([&] { bare->Frame(); }, frames);
  else
    ProfiledFrames([&] { scene.Frame(); }, frames);
  return 0;
}

// One size and tank in this process: the three benchmarks, then a line the
// parent reads.
int RunOne(int sizeIndex, Tank tank, int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  auto variant = MakeVariant(kSizes[sizeIndex], tank);
  g_variant = variant.get();
  for (auto* b : {benchmark::RegisterBenchmark("BM_Scene", BM_Scene),
                  benchmark::RegisterBenchmark("BM_BareBox2D", BM_Bare<BareBox2D>),
                  benchmark::RegisterBenchmark("BM_BareGrid", BM_Bare<BareGrid>)})
    b->Unit(benchmark::kMillisecond)->MinTime(0.3);
  gh::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto time = [&](const char* name) {
    auto it = reporter.times.find(name);
    return it == reporter.times.end() ? -1.0 : it->second;
  };
  std::printf("RESULT %d %d %.6f %.6f %.6f %d\n", sizeIndex, static_cast<int>(tank),
              time("BM_Scene"), time("BM_BareBox2D"), time("BM_BareGrid"), variant->checked);
  benchmark::Shutdown();
  g_variant = nullptr;
  return 0;
}

// `text` as one word of a POSIX shell command, whatever it holds.
std::string ShellQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += '\'';
  return out;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Every size and tank, one child process each, `rounds` times over, then
// the table. The sizes of a round run one after the other, so the cost per
// object of the largest against the smallest is taken within each round:
// on a shared machine the load of the minutes between two runs moves a
// single figure by a third.
int RunAll(int argc, char** argv, int rounds) {
  struct Row {
    std::vector<double> scene, box2d, grid;
    bool same = true;
  } rows[2][4];
  for (int round = 0; round < rounds; ++round)
    for (int tank : {0, 1})
      for (int i = 0; i < 4; ++i) {
        std::string command = ShellQuoted(argv[0]);  // popen's shell runs this program
        for (int a = 1; a < argc; ++a) {
          command += ' ';
          command += ShellQuoted(argv[a]);
        }
        command += " --fish_size=" + std::to_string(i) + " --fish_tank=" + std::to_string(tank);
        std::fflush(stdout);
        FILE* child = popen(command.c_str(), "r");
        if (!child) return std::perror("popen"), 1;
        char line[4096];
        bool got = false;
        while (std::fgets(line, sizeof line, child)) {
          int si = 0, ti = 0, same = 0;
          double sc = 0, b = 0, t = 0;
          const char* result = std::strstr(line, "RESULT ");  // after the reporter's colour codes
          if (result && std::sscanf(result, "RESULT %d %d %lf %lf %lf %d", &si, &ti, &sc, &b, &t,
                                    &same) == 6) {
            Row& r = rows[tank][i];
            r.scene.push_back(sc), r.box2d.push_back(b), r.grid.push_back(t);
            r.same = r.same && same;
            got = true;
          } else {
            std::fputs(line, stdout);
          }
        }
        if (pclose(child) != 0 || !got) {
          std::fprintf(stderr, "size %d tank %d failed\n", i, tank);
          rows[tank][i].same = false;
        }
      }
  for (int tank : {0, 1}) {
    std::printf(
        "\n%s tank   scene ms   /Box2D   /Grid   ns per object: scene  Box2D   Grid"
        "   share of 16.7 ms   same contacts   (medians of %d rounds)\n",
        TankName(static_cast<Tank>(tank)), rounds);
    for (int i = 0; i < 4; ++i) {
      const Row& r = rows[tank][i];
      if (r.scene.empty()) continue;
      double scene = Median(r.scene), box2d = Median(r.box2d), grid = Median(r.grid);
      double objects = kSizes[i].fish + kSizes[i].bullets;
      std::printf("  %4d/%-4d %9.3f %8.2f %7.2f  %20.0f %6.0f %6.0f   %13.1f %%   %s\n",
                  kSizes[i].fish, kSizes[i].bullets, scene, scene / box2d, scene / grid,
                  scene * 1e6 / objects, box2d * 1e6 / objects, grid * 1e6 / objects,
                  scene / 16.667 * 100, r.same ? "yes" : "NO");
    }
    // Largest size against smallest, each round on its own.
    const Row& first = rows[tank][0];
    const Row& last = rows[tank][3];
    size_t n = std::min(first.scene.size(), last.scene.size());
    if (n == 0) continue;
    double scale = static_cast<double>(kSizes[0].fish + kSizes[0].bullets) /
                   (kSizes[3].fish + kSizes[3].bullets);
    auto growth = [&](const std::vector<double>& a, const std::vector<double>& b) {
      std::vector<double> g;
      for (size_t k = 0; k < n; ++k) g.push_back(b[k] / a[k] * scale);
      auto [lo, hi] = std::minmax_element(g.begin(), g.end());
      char text[64];
      std::snprintf(text, sizeof text, "%.2f [%.2f, %.2f]", Median(g), *lo, *hi);
      return std::string(text);
    };
    std::printf(
        "  per object, largest size / smallest (median [lowest, highest] of the rounds): "
        "scene %s, Box2D %s, Grid %s\n",
        growth(first.scene, last.scene).c_str(), growth(first.box2d, last.box2d).c_str(),
        growth(first.grid, last.grid).c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int sizeIndex = -1;
  int rounds = 3;
  Tank tank = Tank::Sample;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--profile=", 10) == 0) return Profile(argv[i] + 10);
    if (std::strncmp(argv[i], "--fish_size=", 12) == 0)
      sizeIndex = std::clamp(std::atoi(argv[i] + 12), 0, 3);
    else if (std::strncmp(argv[i], "--fish_tank=", 12) == 0)
      tank = TankFrom(argv[i] + 12);
    else if (std::strncmp(argv[i], "--fish_rounds=", 14) == 0)
      rounds = std::clamp(std::atoi(argv[i] + 14), 1, 50);
    else
      rest.push_back(argv[i]);
  }
  int n = static_cast<int>(rest.size());
  if (sizeIndex >= 0) return RunOne(sizeIndex, tank, n, rest.data());
  return RunAll(n, rest.data(), rounds);
}
