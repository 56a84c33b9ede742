// Lifecycle and frame order of behaviours, stepped on the virtual clock.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "platform/engine/world.h"

namespace gh::world_test {
namespace {

std::vector<std::string>* g_log = nullptr;  // set by each test

class Probe : public Behaviour {
 public:
  std::string id = "p";
  void Awake() override { g_log->push_back(id + ".Awake"); }
  void OnEnable() override { g_log->push_back(id + ".OnEnable"); }
  void Start() override { g_log->push_back(id + ".Start"); }
  void FixedUpdate() override { g_log->push_back(id + ".FixedUpdate"); }
  void Update() override { g_log->push_back(id + ".Update"); }
  void LateUpdate() override { g_log->push_back(id + ".LateUpdate"); }
  void OnDisable() override { g_log->push_back(id + ".OnDisable"); }
  void OnDestroy() override { g_log->push_back(id + ".OnDestroy"); }
};

class WorldTest : public testing::Test {
 protected:
  void SetUp() override { g_log = &log; }
  void TearDown() override { g_log = nullptr; }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(WorldTest, FullLifecycleInFrameOrder) {
  {
    World world;
    world.mutableTime().fixedDeltaTime = 0.02f;
    GameObject& go = world.CreateGameObject("a");
    go.AddComponent<Probe>();
    EXPECT_EQ(Take(), (Log{"p.Awake", "p.OnEnable"}));
    world.Tick(0.02);
    EXPECT_EQ(Take(), (Log{"p.Start", "p.FixedUpdate", "p.Update", "p.LateUpdate"}));
    world.Destroy(go);
    EXPECT_TRUE(Take().empty());  // deferred: runs at the end of the frame
    world.Tick(0.01);
    EXPECT_EQ(Take(), (Log{"p.Update", "p.LateUpdate", "p.OnDisable", "p.OnDestroy"}));
    EXPECT_EQ(world.ObjectCount(), 0u);
  }
  EXPECT_TRUE(Take().empty());
}

TEST_F(WorldTest, InactiveObjectWakesOnFirstActivation) {
  World world;
  GameObject& parent = world.CreateGameObject("parent");
  parent.SetActive(false);
  GameObject& child = world.CreateGameObject("child", &parent.transform());
  child.AddComponent<Probe>();
  world.Tick(1.0 / 60);
  EXPECT_TRUE(Take().empty());
  parent.SetActive(true);
  EXPECT_EQ(Take(), (Log{"p.Awake", "p.OnEnable"}));
  parent.SetActive(false);
  EXPECT_EQ(Take(), (Log{"p.OnDisable"}));
  child.SetActive(false);
  parent.SetActive(true);  // child itself is still inactive
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(child.activeInHierarchy());
}

struct FixedCounter : Behaviour {
  int* n = nullptr;
  void FixedUpdate() override { ++*n; }
};

TEST_F(WorldTest, FixedStepsFollowGameTime) {
  World world;
  int fixed = 0;
  world.CreateGameObject().AddComponent<FixedCounter>().n = &fixed;
  for (int i = 0; i < 60; ++i) world.Tick(1.0 / 60);
  EXPECT_EQ(fixed, 50);
  world.SetTimeScale(0.5f);
  fixed = 0;
  for (int i = 0; i < 60; ++i) world.Tick(1.0 / 60);
  EXPECT_EQ(fixed, 25);
  EXPECT_NEAR(world.time().time, 1.5, 1e-9);
  EXPECT_NEAR(world.time().unscaledTime, 2.0, 1e-9);
}

// A frame advances game time by at most maximumDeltaTime, after scaling, so
// however fast the scale and however long the frame, its fixed steps are few.
TEST_F(WorldTest, FastTimeScaleKeepsFixedStepsPerFrameBounded) {
  World world;
  int fixed = 0;
  world.CreateGameObject().AddComponent<FixedCounter>().n = &fixed;
  world.SetTimeScale(Time::kMaxTimeScale);
  for (double dt : {1.0 / 60, 0.25, 5.0}) {
    fixed = 0;
    double before = world.time().time;
    world.Tick(dt);
    EXPECT_LE(world.time().time - before, world.time().maximumDeltaTime + 1e-6) << dt;
    EXPECT_LE(fixed, 17) << dt;
  }
  world.SetTimeScale(2);
  world.Tick(1.0 / 60);  // slower than the clip: scaled exactly
  EXPECT_NEAR(world.time().deltaTime, 2.0 / 60, 1e-6);
  for (float bad : {1e8f, -1.0f, std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()})
    EXPECT_THROW(world.SetTimeScale(bad), std::invalid_argument) << bad;
  EXPECT_EQ(world.time().timeScale, 2.0f);
}

TEST_F(WorldTest, DestroyTakesChildrenAndInvalidatesReferences) {
  World world;
  GameObject& root = world.CreateGameObject("root");
  GameObject& child = world.CreateGameObject("child", &root.transform());
  child.AddComponent<Probe>().id = "c";
  ObjectRef<GameObject> childRef(child);
  ObjectRef<Probe> probeRef(child.GetComponent<Probe>());
  Take();
  world.DestroyImmediate(root);
  EXPECT_EQ(Take(), (Log{"c.OnDisable", "c.OnDestroy"}));
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(probeRef);
  EXPECT_EQ(world.Find("child"), nullptr);
}

// GetComponent answers the first live component of the type, whatever it
// answered before: asked again, after one was destroyed (at the end of the
// frame or at once), after one was added, and by base and derived type alike.
TEST_F(WorldTest, GetComponentFindsTheFirstLiveOneAcrossChanges) {
  struct Special : Probe {};
  World world;
  GameObject& go = world.CreateGameObject("go");
  Probe& first = go.AddComponent<Probe>();
  Special& second = go.AddComponent<Special>();
  EXPECT_EQ(go.GetComponent<Probe>(), &first);
  EXPECT_EQ(go.GetComponent<Probe>(), &first);
  EXPECT_EQ(go.GetComponent<Special>(), &second);
  EXPECT_EQ(go.GetComponent<Behaviour>(), &first);
  EXPECT_EQ(go.GetComponent<Transform>(), nullptr);
  world.Destroy(first);  // at the end of the frame
  EXPECT_EQ(go.GetComponent<Probe>(), &first);
  world.Tick(0.02);
  EXPECT_EQ(go.GetComponent<Probe>(), &second);
  EXPECT_EQ(go.GetComponent<Behaviour>(), &second);
  Probe& third = go.AddComponent<Probe>();
  EXPECT_EQ(go.GetComponent<Probe>(), &second);
  world.DestroyImmediate(second);
  EXPECT_EQ(go.GetComponent<Probe>(), &third);
  EXPECT_EQ(go.GetComponent<Special>(), nullptr);
  EXPECT_EQ(go.GetComponent<Behaviour>(), &third);
}

TEST_F(WorldTest, ComponentAddedDuringUpdateStartsNextFrame) {
  World world;
  struct Spawner : Behaviour {
    void Update() override {
      if (!spawned) {
        spawned = true;
        gameObject().AddComponent<Probe>().id = "late";
      }
    }
    bool spawned = false;
  };
  world.mutableTime().fixedDeltaTime = 1.0f;
  world.CreateGameObject().AddComponent<Spawner>();
  world.Tick(0.01);
  EXPECT_EQ(Take(), (Log{"p.Awake", "p.OnEnable"}));
  world.Tick(0.01);
  EXPECT_EQ(Take(), (Log{"late.Start", "late.Update", "late.LateUpdate"}));
}

// The world calls a per-frame hook only on behaviours whose class has it;
// what a class has is found at compile time, and anything unclear counts as
// present (a hook declared private, a class only known by its base).
struct OnlyUpdate : Behaviour {
  void Update() override {}
};
class HiddenFixed : public Behaviour {
  void FixedUpdate() override {}
};
static_assert(Behaviour::HooksOf<OnlyUpdate>() == Behaviour::kUpdate);
static_assert(Behaviour::HooksOf<Behaviour>() == 0);
static_assert(Behaviour::HooksOf<Probe>() ==
              (Behaviour::kUpdate | Behaviour::kFixedUpdate | Behaviour::kLateUpdate));
struct Listens2D : Behaviour {
  void OnTriggerExit2D(Collider2D&) override {}
};
static_assert(Behaviour::HooksOf<Listens2D>() == Behaviour::kContacts2D);
static_assert(Behaviour::HooksOf<HiddenFixed>() & Behaviour::kFixedUpdate);

TEST_F(WorldTest, HooksRunOnlyWhereTheClassHasThem) {
  World world;
  world.mutableTime().fixedDeltaTime = 0.02f;
  GameObject& go = world.CreateGameObject("a");
  go.AddComponent<OnlyUpdate>();
  auto made = std::make_unique<Probe>();
  made->id = "made";  // added as a plain component: every hook is assumed
  go.AddComponent(std::move(made));
  EXPECT_EQ(static_cast<Behaviour*>(go.GetComponent<Probe>())->hooks(), Behaviour::kAllHooks);
  Take();
  world.Tick(0.02);
  EXPECT_EQ(Take(), (Log{"made.Start", "made.FixedUpdate", "made.Update", "made.LateUpdate"}));
}

TEST_F(WorldTest, TransformParentingKeepsWorldPose) {
  World world;
  GameObject& parent = world.CreateGameObject("parent");
  parent.transform().SetPosition({1, 2, 3});
  parent.transform().SetEulerAngles({0, 90, 0});
  parent.transform().SetLocalScale({2, 2, 2});
  GameObject& child = world.CreateGameObject("child");
  child.transform().SetPosition({1, 2, 5});
  child.transform().SetParent(&parent.transform());
  Vec3 p = child.transform().position();
  EXPECT_NEAR(p.x, 1, 1e-4);
  EXPECT_NEAR(p.z, 5, 1e-4);
  // +z of the world is -x of a parent turned 90 degrees about y; scale 2 halves the distance.
  Vec3 local = child.transform().localPosition();
  EXPECT_NEAR(local.x, -1, 1e-4);
  EXPECT_NEAR(local.z, 0, 1e-4);
  EXPECT_EQ(world.Find("parent/child"), &child);
  EXPECT_THROW(parent.transform().SetParent(&child.transform()), std::invalid_argument);
}

}  // namespace
}  // namespace gh::world_test
