// The cue: fly-in and fly-out, pull-back for power, spin offsets, the strike,
// the tilt over obstacles and the shadow's length.
#include "billiards/cue.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/engine/world.h"
#include "platform/physics3d/collider.h"
#include "platform/physics3d/physics_world.h"
#include "platform/render/mesh_renderer.h"

namespace Game::Billiards::cue_test {
namespace {

using gh::Vec3;

// Compares axis by axis, so the tolerance bounds each component rather than the distance, and a
// failure shows which component is off.
void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Each kind of collider gets its own layer, so a box placed by a test is picked up only through
// the one mask that names its layer.
constexpr int kObstacleLayer = 8, kRailLayer = 9, kBoundLayer = 10;

// Builds a bare cue rig by hand: the holder and the shadow are siblings under the origin, the mesh
// hangs under the holder, and the outside transform sits directly under the root. The mesh changes
// parent between the holder and the outside transform as the cue flies, which is why the tests
// check parents as well as positions.
class CueTest : public ::testing::Test {
 protected:
  CueTest() {
    gh::GameObject& root = world.CreateGameObject("Cue");
    cue = &root.AddComponent<Cue>();
    auto child = [&](const char* name, gh::Transform* parent) -> gh::Transform& {
      return world.CreateGameObject(name, parent).transform();
    };
    gh::Transform& origin = child("Origin", &root.transform());
    gh::Transform& holder = child("Holder", &origin);
    gh::Transform& mesh = child("Mesh", &holder);
    gh::Transform& shadow = child("Shadow", &origin);
    gh::Transform& outside = child("Outside", &root.transform());
    cue->originParentTransform = &origin;
    cue->cueTransform = &holder;
    cue->cueMeshTransform = &mesh;
    cue->shadowTransform = &shadow;
    cue->outSideParentTransform = &outside;
    cue->filter = &mesh.gameObject().AddComponent<gh::MeshFilter>();
    cue->render = &mesh.gameObject().AddComponent<gh::MeshRenderer>();
    // The masks are bit sets, so a layer index has to be shifted into its bit; the plain index 8
    // would select layer 3 instead.
    cue->cueTestLayerMask = 1u << kObstacleLayer;
    cue->tableSideLayerMask = 1u << kRailLayer;
    cue->boundingBoxLayerMask = 1u << kBoundLayer;
  }
  gh::BoxCollider& Box(const char* name, int layer, const Vec3& position, const Vec3& size) {
    gh::GameObject& object = world.CreateGameObject(name);
    object.SetLayer(layer);
    object.transform().SetPosition(position);
    auto& box = object.AddComponent<gh::BoxCollider>();
    box.SetSize(size);
    return box;
  }
  // Advances n steps of 1/60 s, so 12 frames are 0.2 s.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Tick(1.0 / 60);
  }

  gh::World world;
  Cue* cue;
};

// The expected depths lie on the line z = -0.6 - 3.5 * power: full power gives -4.1, half gives
// -2.35, and none leaves the rest gap of 0.6.
TEST_F(CueTest, PowerPullsTheHolderBackAtOnceOrOverTime) {
  cue->SetPower(1, 0);
  EXPECT_FLOAT_EQ(cue->cueTransform->localPosition().z, -4.1f);
  // A negative duration acts at once, as zero does; no frame runs before the check.
  cue->SetPower(0, -1);
  EXPECT_FLOAT_EQ(cue->cueTransform->localPosition().z, -0.6f);
  EXPECT_FLOAT_EQ(cue->powerValue, 0);

  cue->SetPower(0.5f);  // 0.2 s by default
  // Three frames are 0.05 s of the 0.2 s, so the holder must be strictly between both ends; twelve
  // more bring the total to 0.25 s, past the end.
  Frames(3);
  const float midway = cue->cueTransform->localPosition().z;
  EXPECT_LT(midway, -0.6f);
  EXPECT_GT(midway, -2.35f);
  Frames(12);
  EXPECT_FLOAT_EQ(cue->cueTransform->localPosition().z, -2.35f);
}

// Both tweens move the same holder, spin in x and y and power in z, so one that wrote the whole
// position would undo the other. Side spin 1 shifts x by -0.2, while vertical spin -0.5 shifts y
// by -0.1: only x is mirrored.
TEST_F(CueTest, SpinAndPowerTweensRunTogether) {
  cue->SetPower(1);
  cue->SetSpin(1, -0.5f);
  Frames(20);
  ExpectNear(cue->cueTransform->localPosition(), {-0.2f, -0.1f, -4.1f});
  EXPECT_NEAR(cue->shadowTransform->localPosition().x, -0.2f, 1e-4);
  EXPECT_FLOAT_EQ(cue->spinXValue, 1);
}

TEST_F(CueTest, FlyInAimThenStrikeAndFlyOut) {
  cue->Reset();
  EXPECT_FALSE(cue->gameObject().activeSelf());
  // One unit thick, the box spans z -40.5 to -39.5, so the position expected below lies on the
  // face turned away from the ball.
  Box("Bound", kBoundLayer, {0, 0, -40}, {100, 10, 1});

  cue->AimToPosition({0, 0, -13.25f});
  EXPECT_TRUE(cue->isAimingForHit);
  EXPECT_TRUE(cue->gameObject().activeSelf());
  // The cue came from the edge of the play area behind the ball (plus the rig's right).
  ExpectNear(cue->outSideParentTransform->position(), {1, 0, -40.5f});
  EXPECT_EQ(cue->cueMeshTransform->parent(), cue->cueTransform);
  Frames(20);
  ExpectNear(cue->cueMeshTransform->localPosition(), {0, 0, 0});

  cue->SetPower(0.5f, 0);
  cue->CueHit(0.1f);
  // Starts below any depth the strike can reach. The peak at 0 is passed between the pull-back at
  // -2.35 and the recoil to -0.6, so it has to be sampled every frame.
  float foremost = -10;
  for (int i = 0; i < 12; ++i) {  // the strike reaches the ball, then recoils
    Frames(1);
    foremost = std::max(foremost, cue->cueTransform->localPosition().z);
  }
  EXPECT_NEAR(foremost, 0, 1e-4);
  EXPECT_FLOAT_EQ(cue->cueTransform->localPosition().z, -0.6f);
  // Flying out.
  EXPECT_EQ(cue->cueMeshTransform->parent(), cue->outSideParentTransform);
  // The flag outlasts the strike and clears only once the fly-out has finished, together with the
  // object's deactivation.
  EXPECT_TRUE(cue->isAimingForHit);
  Frames(30);
  EXPECT_FALSE(cue->isAimingForHit);
  EXPECT_FALSE(cue->gameObject().activeSelf());
  ExpectNear(cue->cueMeshTransform->localPosition(), Cue::CUEBALL_ANIM_OUT_POS);
}

TEST_F(CueTest, FlyOutWithoutABoundStaysWithin32OfTheHomeSpot) {
  cue->AimToPosition({0, 0, -13.25f});
  cue->CancelAimOut();
  // 100 behind the ball would be (0, 0, -113.25): pulled back to 32 from home.
  ExpectNear(cue->outSideParentTransform->position(), {0, 0, -45.25f});
  // The rig faces the ball.
  ExpectNear(cue->outSideParentTransform->forward(), {0, 0, 1});
}

// The wall's near face is at z -1, so rising 0.5 over a run of 1 would need about 26.6 degrees,
// which the limit cuts to 20. The wall appears after the aim call, so the tilt has to be found
// during the frames.
TEST_F(CueTest, TiltClearsObstaclesByAtMost20Degrees) {
  cue->AimToPosition({0, 0, 0});
  // A wall right behind the ball: the hit plus half a unit up is steep.
  Box("Wall", kObstacleLayer, {0, 0, -1.5f}, {10, 10, 1});
  Frames(60);
  EXPECT_FLOAT_EQ(cue->cueRotateTargetX, 20);
  // The applied tilt approaches the target over time, hence the full second of frames and the
  // looser check than on the target itself.
  EXPECT_NEAR(cue->cueRotateValueX, 20, 1e-3);
  EXPECT_NEAR(cue->cueTransform->localEulerAngles().x, 20, 1e-3);
}

TEST_F(CueTest, ShadowLengthFollowsTheRailBehindWithinLimits) {
  cue->AimToPosition({0, 0, 0});
  auto& rail = Box("Rail", kRailLayer, {0, 0, -40.5f}, {10, 1, 1});
  Frames(1);
  // The rail's near face is 40 behind the ball, far enough for the length to stop at its upper
  // limit.
  EXPECT_FLOAT_EQ(cue->shadowTransform->localScale().z, 21.8f);
  rail.transform().SetPosition({0, 0, -5.5f});
  Frames(1);
  // With the near face now 5 behind the ball, the length is one unit more than that distance. A
  // single frame is enough, so the length is not eased.
  EXPECT_NEAR(cue->shadowTransform->localScale().z, 6, 1e-3);
  rail.gameObject().SetActive(false);  // nothing behind: the length stays
  Frames(1);
  EXPECT_NEAR(cue->shadowTransform->localScale().z, 6, 1e-3);
}

TEST_F(CueTest, StyleGoesToFilterAndRendererAndAgainOnEnable) {
  auto mesh = std::make_shared<gh::Mesh>("CueOak");
  auto material = std::make_shared<gh::Material>("Standard", "Oak");
  cue->SetStyle(mesh, material);
  EXPECT_EQ(cue->filter->sharedMesh(), mesh);
  EXPECT_EQ(cue->render->sharedMaterial(), material);
  // Clearing the filter directly leaves the cue's own style in place, so the mesh can return only
  // through the enable that follows.
  cue->filter->SetSharedMesh(nullptr);
  cue->gameObject().SetActive(false);
  cue->gameObject().SetActive(true);
  EXPECT_EQ(cue->filter->sharedMesh(), mesh);
}

}  // namespace
}  // namespace Game::Billiards::cue_test
