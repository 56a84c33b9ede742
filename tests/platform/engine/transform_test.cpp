// Transforms: cached world values that never go stale, the direct turn about
// z, and hierarchies far deeper than the C stack could recurse through.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/engine/world.h"

namespace gh::transform_test {
namespace {

// World matrix the slow way: local TRS matrices multiplied up the chain.
Mat4 ReferenceLocalToWorld(const Transform& t) {
  Mat4 m = math::TRS(t.localPosition(), t.localRotation(), t.localScale());
  return t.parent() ? ReferenceLocalToWorld(*t.parent()) * m : m;
}
Quat ReferenceRotation(const Transform& t) {
  return t.parent() ? ReferenceRotation(*t.parent()) * t.localRotation() : t.localRotation();
}

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Every world value of every transform agrees with a recomputation from the
// local poses, after each of many random edits anywhere in a small tree:
// an edit of a parent must reach the cached values of all its descendants.
TEST(Transform, CachedWorldValuesFollowEveryEditInTheChain) {
  World world;
  std::vector<Transform*> nodes;
  for (int i = 0; i < 7; ++i) nodes.push_back(&world.CreateGameObject("n").transform());
  // 0 <- 1 <- 2 <- 3, 0 <- 4, 5 and 6 roots for now.
  nodes[1]->SetParent(nodes[0]);
  nodes[2]->SetParent(nodes[1]);
  nodes[3]->SetParent(nodes[2]);
  nodes[4]->SetParent(nodes[0]);

  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-3, 3), s(0.5f, 2), angle(-180, 180);
  auto vec = [&] { return Vec3(u(rng), u(rng), u(rng)); };
  for (int step = 0; step < 300; ++step) {
    Transform& t = *nodes[rng() % nodes.size()];
    switch (rng() % 9) {
      case 0:
        t.SetLocalPosition(vec());
        break;
      case 1:
        t.SetLocalRotation(math::Euler(angle(rng), angle(rng), angle(rng)));
        break;
      case 2:
        t.SetLocalScale({s(rng), s(rng), s(rng)});
        break;
      case 3:
        t.SetPosition(vec());
        break;
      case 4:
        t.SetRotation(math::Euler(angle(rng), angle(rng), angle(rng)));
        break;
      case 5:
        t.Rotate(Vec3(angle(rng), 0, angle(rng)));
        break;
      case 6:
        t.SetEulerZ(angle(rng));
        break;
      case 7: {  // re-parent somewhere legal (or to the root), either way of keeping the pose
        Transform* p = nodes[rng() % nodes.size()];
        if (p->IsChildOf(t)) p = nullptr;
        t.SetParent(p, rng() % 2 == 0);
        break;
      }
      default:
        t.Translate(vec(), rng() % 2 ? Space::World : Space::Self);
        break;
    }
    for (Transform* n : nodes) {
      Mat4 m = ReferenceLocalToWorld(*n);
      Vec3 probe(0.3f, -1.2f, 2.0f);
      float tol = 2e-3f * (1 + glm::length(Vec3(m[3])));
      ExpectNear(n->position(), Vec3(m[3]), tol, "position");
      ExpectNear(n->TransformPoint(probe), Vec3(m * Vec4(probe, 1)), tol, "TransformPoint");
      ExpectNear(n->TransformVector(probe), Vec3(m * Vec4(probe, 0)), tol, "TransformVector");
      ExpectNear(n->InverseTransformPoint(Vec3(m * Vec4(probe, 1))), probe, 2e-3f,
                 "InverseTransformPoint");
      ExpectNear(n->InverseTransformVector(Vec3(m * Vec4(probe, 0))), probe, 2e-3f,
                 "InverseTransformVector");
      Quat q = ReferenceRotation(*n);
      EXPECT_GT(std::abs(glm::dot(n->rotation(), q)), 1 - 1e-4f);
      Vec3 scale = n->localScale();
      for (Transform* a = n->parent(); a; a = a->parent()) scale *= a->localScale();
      ExpectNear(n->lossyScale(), scale, 1e-4f, "lossyScale");
    }
    if (HasFailure()) FAIL() << "after step " << step;
  }
}

TEST(Transform, ZeroScaleAxesMapBackToZero) {
  World world;
  Transform& parent = world.CreateGameObject("p").transform();
  parent.SetLocalScale({2, 0, 1});
  Transform& child = world.CreateGameObject("c", &parent).transform();
  child.SetLocalPosition({1, 5, 1});
  ExpectNear(child.position(), {2, 0, 1}, 1e-6f, "flattened");
  ExpectNear(parent.InverseTransformPoint({4, 7, 3}), {2, 0, 3}, 1e-6f, "no infinity");
  ExpectNear(parent.InverseTransformVector({4, 7, 3}), {2, 0, 3}, 1e-6f, "no infinity");
}

// The direct turn about z gives what the round trip through Euler angles
// gives, for flat, tilted and gimbal-locked rotations, under a turned parent.
TEST(Transform, SetEulerZKeepsTheOtherTwoAngles) {
  const Vec3 starts[] = {{0, 0, 0},    {0, 0, 130},    {45, 0, 0},  {45, 0, 17},
                         {10, 20, 30}, {-60, 170, -5}, {90, 30, 0}, {270, 0, 40}};
  World world;
  Transform& parent = world.CreateGameObject("p").transform();
  Transform& t = world.CreateGameObject("t", &parent).transform();
  Transform& reference = world.CreateGameObject("r", &parent).transform();
  for (const Vec3& parentEuler : {Vec3(0), Vec3(0, 0, 33), Vec3(20, -40, 10)}) {
    parent.SetLocalRotation(math::Euler(parentEuler));
    for (const Vec3& start : starts)
      for (float z : {0.0f, -90.0f, 179.5f, 400.0f}) {
        t.SetEulerAngles(start);
        reference.SetEulerAngles(start);
        t.SetEulerZ(z);
        Vec3 e = reference.eulerAngles();
        reference.SetEulerAngles({e.x, e.y, z});
        EXPECT_GT(std::abs(glm::dot(t.rotation(), reference.rotation())), 1 - 1e-5f)
            << "start " << start.x << " " << start.y << " " << start.z << " to " << z;
      }
  }
}

TEST(Transform, LocalVersionCountsLocalChangesOnly) {
  World world;
  Transform& parent = world.CreateGameObject("p").transform();
  Transform& child = world.CreateGameObject("c", &parent).transform();
  std::uint32_t v = child.localVersion();
  parent.SetPosition({1, 2, 3});  // moves the child in the world, not relative to its parent
  parent.SetLocalScale({2, 2, 2});
  EXPECT_EQ(child.localVersion(), v);
  child.SetLocalEulerAngles({0, 0, 10});
  EXPECT_NE(child.localVersion(), v);
  v = child.localVersion();
  child.SetParent(nullptr);
  EXPECT_NE(child.localVersion(), v);
}

// A chain far deeper than any recursion through the C stack could follow
// (each level used to be one C frame of the walks below).
struct Counts {
  int enables = 0, disables = 0, destroys = 0;
};
class Probe : public Behaviour {
 public:
  explicit Probe(Counts* c) : counts(c) {}
  Counts* counts;
  void OnEnable() override { ++counts->enables; }
  void OnDisable() override { ++counts->disables; }
  void OnDestroy() override { ++counts->destroys; }
};

constexpr int kDepth = 20000;

std::vector<GameObject*> Chain(World& world, int depth) {
  std::vector<GameObject*> chain;
  for (int i = 0; i < depth; ++i) {
    GameObject& go = world.CreateGameObject("link");
    if (!chain.empty()) go.transform().SetParent(&chain.back()->transform());
    go.transform().SetLocalPosition({1, 0, 0});
    chain.push_back(&go);
  }
  return chain;
}

TEST(Transform, TwentyThousandDeepChainWalksWithoutRecursion) {
  Counts leafCounts;
  World world;
  std::vector<GameObject*> chain = Chain(world, kDepth);
  Transform& root = chain.front()->transform();
  Transform& leaf = chain.back()->transform();
  Probe* leafProbe = &chain.back()->AddComponent<Probe>(&leafCounts);

  ExpectNear(leaf.position(), {kDepth, 0, 0}, 1e-2f, "leaf");
  root.SetPosition({0, 5, 0});
  root.SetEulerAngles({0, 0, 90});  // every link now points up
  ExpectNear(leaf.TransformPoint({1, 0, 0}), {0, 5 + kDepth, 0}, 1e-1f, "TransformPoint");
  ExpectNear(leaf.InverseTransformPoint({0, 5 + kDepth, 0}), {1, 0, 0}, 1e-1f,
             "InverseTransformPoint");
  ExpectNear(leaf.TransformVector({1, 0, 0}), {0, 1, 0}, 1e-3f, "TransformVector");
  EXPECT_NEAR(leaf.eulerAngles().z, 90, 1e-2f);
  EXPECT_EQ(&leaf.root(), &root);
  EXPECT_TRUE(leaf.IsChildOf(root));

  chain.front()->SetActive(false);
  EXPECT_EQ(leafCounts.disables, 1);
  EXPECT_FALSE(chain.back()->activeInHierarchy());
  EXPECT_EQ(chain.front()->GetComponentInChildren<Probe>(), nullptr);
  chain.front()->SetActive(true);
  EXPECT_EQ(leafCounts.enables, 2);
  EXPECT_EQ(chain.front()->GetComponentInChildren<Probe>(), leafProbe);
  EXPECT_EQ(chain.front()->GetComponentsInChildren<Probe>(true).size(), 1u);

  // Cut in the middle, the lower half keeps its place and goes on its own.
  chain[kDepth / 2]->transform().SetParent(nullptr, true);
  ExpectNear(leaf.position(), {0, 4 + kDepth, 0}, 1e-1f, "kept its place");
  world.Destroy(*chain[kDepth / 2]);
  world.Tick(1.0 / 60);
  EXPECT_EQ(leafCounts.destroys, 1);
  EXPECT_EQ(world.ObjectCount(), static_cast<size_t>(kDepth / 2));
}

TEST(Transform, DeepChainIsTornDownWithItsWorld) {
  Counts counts;
  {
    World world;
    for (GameObject* go : Chain(world, kDepth)) go->AddComponent<Probe>(&counts);
  }
  EXPECT_EQ(counts.destroys, kDepth);
  EXPECT_EQ(counts.disables, kDepth);
}

}  // namespace
}  // namespace gh::transform_test
