// The aiming guides: placement from an aim's first contact, the animated
// ring with the main line following it, line directions, switching and
// colour.
#include "billiards/guide_lines_render.h"

#include <gtest/gtest.h>

#include "platform/engine/world.h"
#include "platform/render/mesh_renderer.h"

namespace Game::Billiards::guide_lines_test {
namespace {

using gh::Vec3;

// Checks a GuideLinesRender by handing it made-up raycast hits and directions, then reading back
// the transforms, renderers and material it drives. The fixture wires one component to four
// renderers that share a material, with the target and ball lines parented to the ring so that
// they travel with it. The Set calls are read at once, while the Update calls need world ticks at
// 1/60 s before their result is complete. No physics runs, so each hit must be consistent in
// itself.
void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// The distance is not worked out from the point. Callers pass the travel of the sphere's centre,
// half a unit short of the contact: a surface at z 10 seen from the origin goes with 9.5.
gh::RaycastHit Hit(const Vec3& point, const Vec3& normal, float distance) {
  gh::RaycastHit hit;
  hit.point = point;
  hit.normal = normal;
  hit.distance = distance;
  return hit;
}

class GuideLinesTest : public ::testing::Test {
 protected:
  GuideLinesTest() {
    gh::GameObject& root = world.CreateGameObject("Guides");
    guides = &root.AddComponent<GuideLinesRender>();
    // Every part gets the same material, which lets the colour test read one object for all four
    // renderers.
    auto part = [&](const char* name, gh::Transform* parent) -> gh::MeshRenderer& {
      auto& renderer = world.CreateGameObject(name, parent).AddComponent<gh::MeshRenderer>();
      renderer.SetSharedMaterial(material);
      return renderer;
    };
    gh::MeshRenderer& main = part("Main", &root.transform());
    gh::MeshRenderer& ring = part("Ring", &root.transform());
    // Parented to the ring, not the root: moving the ring carries both contact lines along.
    gh::MeshRenderer& target = part("Target", &ring.transform());
    gh::MeshRenderer& ball = part("Ball", &ring.transform());
    guides->guideMainLineTransform = &main.transform();
    guides->guideRingParentTransform = &ring.transform();
    guides->guideTargetLineTransform = &target.transform();
    guides->guideBallLineTransform = &ball.transform();
    guides->guideMainLineRender = &main;
    guides->guideCueBallRingRender = &ring;
    guides->guideTargetLineRender = &target;
    guides->guideBallLineRender = &ball;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Tick(1.0 / 60);
  }

  gh::World world;
  gh::MaterialPtr material = std::make_shared<gh::Material>("Unlit/Color", "Guide");
  GuideLinesRender* guides;
};

TEST_F(GuideLinesTest, SetGuideEndsTheMainLineAtTheRingEdge) {
  // A sphere cast from the origin along +z touched a ball's surface at z 10.
  guides->SetGuide({0, 0, 0}, Hit({0, 0, 10}, {0, 0, -1}, 9.5f));
  // The ring's centre stands half a unit off the surface along the normal: 10 - 0.5 = 9.5.
  ExpectNear(guides->guideRingParentTransform->position(), {0, 0, 9.5f});
  ExpectNear(guides->guideMainLineTransform->position(), {0, 0, 0});
  ExpectNear(guides->guideMainLineTransform->forward(), {0, 0, 1});
  // The z scale is the line's length. It stops 0.43 short of the ring's centre, so 9.5 gives 9.07.
  EXPECT_FLOAT_EQ(guides->guideMainLineTransform->localScale().z, 9.5f - 0.43f);
  EXPECT_FALSE(guides->animating);

  // Toward a rail at an angle.
  guides->SetGuide({1, 0, 1}, Hit({6.5f, 0, 1}, {-1, 0, 0}, 5));
  ExpectNear(guides->guideRingParentTransform->position(), {6, 0, 1});
  ExpectNear(guides->guideMainLineTransform->forward(), {1, 0, 0});
  EXPECT_FLOAT_EQ(guides->guideMainLineTransform->localScale().z, 5 - 0.43f);
}

TEST_F(GuideLinesTest, AnimatedAimMovesTheRingAndTheMainLineFollowsIt) {
  guides->SetGuide({0, 0, 0}, Hit({0, 0, 10.5f}, {0, 0, -1}, 10));
  guides->UpdateGuide({0, 0, 0}, Hit({10.5f, 0, 0}, {-1, 0, 0}, 10));
  EXPECT_TRUE(guides->animating);
  // Three frames are 0.05 s, half of the 0.1 s move. Both coordinates above 0.5 rule out a ring
  // still at its start (0, 0, 10) or already at its end (10, 0, 0).
  Frames(3);  // part way
  const Vec3 ring = guides->guideRingParentTransform->position();
  EXPECT_GT(ring.x, 0.5f);
  EXPECT_GT(ring.z, 0.5f);
  // Turns and stretches the main line to where the ring is now. The aim starts at the origin, so
  // the ring's position is also the line's direction.
  gh::Quat rotation = guides->UpdateRotation();
  ExpectNear(rotation * Vec3(0, 0, 1), gh::math::Normalized(ring));
  EXPECT_NEAR(guides->guideMainLineTransform->localScale().z, glm::length(ring) - 0.43f, 1e-4);

  Frames(5);  // past 0.1 s
  EXPECT_FALSE(guides->animating);
  ExpectNear(guides->guideRingParentTransform->position(), {10, 0, 0});
  // Once the ring stands, the rotation is the main line's as it was left.
  const gh::Quat left = guides->guideMainLineTransform->rotation();
  // Moved by hand behind the origin: a rotation still following the ring would turn round here.
  guides->guideRingParentTransform->SetPosition({0, 0, -3});
  EXPECT_EQ(guides->UpdateRotation(), left);

  // A direct aim during a move stops the move where it is.
  guides->UpdateGuide({0, 0, 0}, Hit({0, 0, 20.5f}, {0, 0, -1}, 20));
  guides->SetGuide({0, 0, 0}, Hit({0, 0, 4.5f}, {0, 0, -1}, 4));
  // Ten frames outlast a 0.1 s move, so an old move still running would have carried the ring to z
  // 20.
  Frames(10);
  ExpectNear(guides->guideRingParentTransform->position(), {0, 0, 4});
}

TEST_F(GuideLinesTest, LineDirectionsAtOnceOrTurned) {
  guides->SetLineForward({1, 0, 0}, {0, 0, -1});
  ExpectNear(guides->guideTargetLineTransform->forward(), {1, 0, 0});
  ExpectNear(guides->guideBallLineTransform->forward(), {0, 0, -1});

  guides->UpdateLineForward({0, 0, 1}, {-1, 0, 0});
  Frames(1);
  // One frame into a quarter turn the line must not have arrived, which tells a turn from a jump.
  EXPECT_LT(guides->guideTargetLineTransform->forward().z, 0.99f);
  Frames(8);
  ExpectNear(guides->guideTargetLineTransform->forward(), {0, 0, 1});
  ExpectNear(guides->guideBallLineTransform->forward(), {-1, 0, 0});

  // Turns the target line alone; the ball line has to keep (-1, 0, 0). The direction need not have
  // unit length.
  guides->UpdateTargetForward({1, 0, 1});
  Frames(8);
  ExpectNear(guides->guideTargetLineTransform->forward(), gh::math::Normalized(Vec3(1, 0, 1)));
  ExpectNear(guides->guideBallLineTransform->forward(), {-1, 0, 0});
}

TEST_F(GuideLinesTest, HitKindsSwitchTheLinesAndColourGoesToTheSharedMaterials) {
  struct Case {
    const char* kind;
    bool target, ball;
  };
  // The second ball case follows a side hit, so it shows the target line coming back after being
  // switched off.
  const Case cases[] = {
      {"nothing", false, false}, {"ball", true, true}, {"side", false, true}, {"ball", true, true}};
  for (const Case& c : cases) {
    if (c.kind == std::string_view("nothing"))
      guides->HitNothing();
    else if (c.kind == std::string_view("ball"))
      guides->HitBall();
    else
      guides->HitSide();
    EXPECT_EQ(guides->guideTargetLineRender->enabled(), c.target) << c.kind;
    EXPECT_EQ(guides->guideBallLineRender->enabled(), c.ball) << c.kind;
    EXPECT_TRUE(guides->guideMainLineRender->enabled());
  }

  guides->SetColor({1, 0, 0, 1});
  // Read from the shared material itself: colouring a renderer's own copy would leave this one
  // unchanged.
  EXPECT_EQ(material->color(), (gh::Color{1, 0, 0, 1}));

  guides->SetVisible(false);
  EXPECT_FALSE(guides->gameObject().activeSelf());
  guides->SetVisible(true);
  EXPECT_TRUE(guides->gameObject().activeSelf());
}

}  // namespace
}  // namespace Game::Billiards::guide_lines_test
