/*
 * Builds small scenes by hand, advances them in fixed steps and checks what the physics world
 * reports, moves and finds. Objects come from the fixture's helpers, and a Recorder on an object
 * turns its collision and trigger callbacks into strings that a test counts afterwards. Reports
 * are expected as a result of a step, so a test changes the scene, steps, then reads the log. Ray
 * and sphere casts are asked directly, with no step before them. The last test builds its object
 * from a JSON template instead and checks the fields that arrive on the components.
 */
#include "platform/physics3d/physics_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "platform/physics3d/collider.h"
#include "platform/physics3d/mesh_collider.h"
#include "platform/physics3d/physics_components.h"
#include "platform/physics3d/rigidbody.h"

namespace gh {
namespace {

// Length of one step in seconds. The expected speeds and distances below are computed from it, so
// changing it shifts those numbers too.
constexpr float kDt = 0.02f;

// Writes down every report its object gets.
struct Recorder : Behaviour {
  // Entries are the kind of report, a space and the other object's name, in order of arrival, such
  // as "enter Floor" or "tstay Ball".
  std::vector<std::string> events;
  // Filled only when a report carries a contact, so its indices match the enter events only if all
  // of them had one.
  std::vector<Vec3> enterNormals;
  std::vector<Vec3> enterVelocities;  // own body's velocity inside OnCollisionEnter
  // Makes the object switch itself off from inside its own enter report.
  bool deactivateOnEnter = false;

  void OnCollisionEnter(const Collision& c) override {
    events.push_back("enter " + c.gameObject->name());
    if (c.contactCount() > 0) enterNormals.push_back(c.GetContact(0).normal);
    // An object without a Rigidbody, such as the floor, still logs the event but adds no velocity.
    if (auto* rb = gameObject().GetComponent<Rigidbody>())
      enterVelocities.push_back(rb->velocity());
    // Comes last so that the event, normal and velocity are already stored when the object goes
    // inactive.
    if (deactivateOnEnter) gameObject().SetActive(false);
  }
  void OnCollisionStay(const Collision& c) override {
    events.push_back("stay " + c.gameObject->name());
  }
  void OnCollisionExit(const Collision& c) override {
    events.push_back("exit " + c.gameObject->name());
  }
  void OnTriggerEnter(Collider& other) override {
    events.push_back("tenter " + other.gameObject().name());
  }
  void OnTriggerStay(Collider& other) override {
    events.push_back("tstay " + other.gameObject().name());
  }
  void OnTriggerExit(Collider& other) override {
    events.push_back("texit " + other.gameObject().name());
  }

  // Compares whole strings, so "enter Ball" does not also count "tenter Ball".
  int Count(const std::string& event) const {
    return static_cast<int>(std::count(events.begin(), events.end(), event));
  }
};

// Gives each test its own World. Ball makes a body that falls under gravity, while Box adds no
// Rigidbody and so stands for static scenery.
class PhysicsWorldTest : public ::testing::Test {
 protected:
  GameObject& Ball(const std::string& name, const Vec3& at, float radius = 0.5f) {
    GameObject& o = world.CreateGameObject(name);
    o.transform().SetPosition(at);
    o.AddComponent<Rigidbody>();
    o.AddComponent<SphereCollider>().SetRadius(radius);
    return o;
  }
  // The position is the centre: a box at y -0.5 with height 1 has its top face at y 0.
  GameObject& Box(const std::string& name, const Vec3& at, const Vec3& size) {
    GameObject& o = world.CreateGameObject(name);
    o.transform().SetPosition(at);
    o.AddComponent<BoxCollider>().SetSize(size);
    return o;
  }
  // Steps the physics directly instead of through World::Tick, so the number of steps is exact and
  // does not depend on frame timing.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) physics().Step(kDt);
  }
  PhysicsWorld& physics() { return PhysicsWorld::Of(world); }

  World world;
};

TEST_F(PhysicsWorldTest, FallingBallReportsEnterStayExitWithNormalsTowardEachSide) {
  GameObject& floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  auto& floorLog = floor.AddComponent<Recorder>();
  GameObject& ball = Ball("Ball", {0, 1, 0});
  auto& ballLog = ball.AddComponent<Recorder>();

  // The ball's underside starts 0.5 above the floor's top at y 0. Stepping one at a time ends the
  // loop on the first enter report, so the height check below sees the moment of contact; 100
  // steps, two seconds, bound the wait.
  for (int i = 0; i < 100 && ballLog.Count("enter Floor") == 0; ++i) Steps(1);
  ASSERT_EQ(ballLog.Count("enter Floor"), 1);
  EXPECT_EQ(floorLog.Count("enter Ball"), 1);
  ASSERT_EQ(ballLog.enterNormals.size(), 1u);
  EXPECT_NEAR(ballLog.enterNormals[0].y, 1, 1e-4);    // from the floor toward the ball
  EXPECT_NEAR(floorLog.enterNormals[0].y, -1, 1e-4);  // from the ball toward the floor
  // Floor top 0 plus radius 0.5 gives the height of a touching ball.
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);

  Steps(5);
  EXPECT_EQ(ballLog.Count("enter Floor"), 1);
  // Five steps of lasting contact should give about five stay reports; one step of slack is
  // allowed, but a second enter is not.
  EXPECT_GE(ballLog.Count("stay Floor"), 4);

  ball.transform().SetPosition({0, 5, 0});  // moved by code: a teleport
  // The lost contact is noticed by the step after the move, and both objects must be told.
  Steps(1);
  EXPECT_EQ(ballLog.Count("exit Floor"), 1);
  EXPECT_EQ(floorLog.Count("exit Ball"), 1);
}

TEST_F(PhysicsWorldTest, ReportsComeAfterTheSolverAndMaterialsCombine) {
  GameObject& floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  // The third number is the bounciness, here 0 against the ball's 1. The floor names no combine
  // mode of its own, so the ball's Maximum has to prevail.
  floor.GetComponent<BoxCollider>()->SetMaterial({0.6f, 0.6f, 0.0f});
  GameObject& ball = Ball("Ball", {0, 3, 0});
  ball.GetComponent<SphereCollider>()->SetMaterial(
      {0.6f, 0.6f, 1.0f, PhysicMaterialCombine::Average, PhysicMaterialCombine::Maximum});
  auto& log = ball.AddComponent<Recorder>();
  for (int i = 0; i < 100 && log.enterVelocities.empty(); ++i) Steps(1);
  // Stops the test before the index below if the ball never reached the floor. The value was
  // copied inside the handler, so later steps cannot have changed it.
  ASSERT_EQ(log.enterVelocities.size(), 1u);
  // Bounciness 1 wins over 0 (Maximum): the ball already moves up in the handler.
  EXPECT_GT(log.enterVelocities[0].y, 3.0f);
}

TEST_F(PhysicsWorldTest, ForceModes) {
  // Without gravity the velocity comes from the forces alone, which keeps the sums below exact.
  physics().SetGravity({0, 0, 0});
  GameObject& o = Ball("Ball", {0, 0, 0});
  auto& rb = *o.GetComponent<Rigidbody>();
  rb.SetMass(2);

  rb.AddForce({10, 0, 0}, ForceMode::Force);  // 10 / 2 over one step of 0.02
  Steps(1);
  EXPECT_NEAR(rb.velocity().x, 0.1f, 1e-5);
  // The distance uses the velocity after the force was applied: 0.1 * 0.02 = 0.002. A step that
  // moved the body first and accelerated it afterwards would leave it at 0.
  EXPECT_NEAR(o.transform().position().x, 0.1f * kDt, 1e-5);

  rb.AddForce({1, 0, 0}, ForceMode::Impulse);  // at once, 1 / 2
  // Read without a step in between: 0.1 + 1 / 2 = 0.6.
  EXPECT_NEAR(rb.velocity().x, 0.6f, 1e-5);
  rb.AddForce({1, 0, 0}, ForceMode::VelocityChange);
  // The mass of 2 plays no part: 0.6 + 1 = 1.6.
  EXPECT_NEAR(rb.velocity().x, 1.6f, 1e-5);
  rb.AddForce({10, 0, 0}, ForceMode::Acceleration);  // mass-independent, over the step
  Steps(1);
  // 1.6 + 10 * 0.02 = 1.8. The earlier Force must have been used up by its own step, or it would
  // add another 0.1 here.
  EXPECT_NEAR(rb.velocity().x, 1.8f, 1e-5);
}

TEST_F(PhysicsWorldTest, FreezePositionYAndSleep) {
  GameObject& o = Ball("Ball", {0, 2, 0});
  auto& rb = *o.GetComponent<Rigidbody>();
  rb.SetConstraints(RigidbodyConstraints::FreezePositionY);
  rb.SetVelocity({1, 5, 0});
  // The frozen axis is dropped as the velocity is set, before any step, so the 5 never shows. This
  // needs the constraint to be in place first.
  EXPECT_EQ(rb.velocity(), Vec3(1, 0, 0));
  // Pulls along the frozen axis and must have no effect on the height.
  rb.AddForce({0, -60, 0});
  Steps(10);
  EXPECT_FLOAT_EQ(o.transform().position().y, 2);
  // Ten steps of 0.02 at speed 1 carry the ball 0.2 along the free axis.
  EXPECT_NEAR(o.transform().position().x, 10 * kDt, 1e-4);

  rb.Sleep();
  EXPECT_TRUE(rb.IsSleeping());
  Steps(3);
  // A sleeping body is left out of the motion, so x is still 0.2 after three more steps.
  EXPECT_NEAR(o.transform().position().x, 10 * kDt, 1e-4);
  // Setting a velocity wakes the body, which the later fall relies on.
  rb.SetVelocity({1, 0, 0});
  EXPECT_FALSE(rb.IsSleeping());

  rb.SetConstraints(RigidbodyConstraints::None);  // free to fall again
  Steps(10);
  EXPECT_LT(o.transform().position().y, 2);
}

TEST_F(PhysicsWorldTest, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
  GameObject& pusher = Ball("Pusher", {-3, 0, 0});
  auto& prb = *pusher.GetComponent<Rigidbody>();
  prb.SetIsKinematic(true);
  // Keeps the dynamic ball at the pusher's height until it is hit.
  physics().SetGravity({0, 0, 0});
  GameObject& ball = Ball("Ball", {0, 0, 0});
  auto& log = ball.AddComponent<Recorder>();

  Steps(5);
  EXPECT_EQ(pusher.transform().position(), Vec3(-3, 0, 0));  // no gravity effect, no drift
  // The pusher covers 0.1 per step, which amounts to 5 units per second. Its surface meets the
  // ball when its centre reaches x -1, after 20 of the 40 moves, and it ends at x 1, so the ball
  // has to be driven out of its way.
  for (int i = 0; i < 40; ++i) {
    pusher.transform().SetPosition(pusher.transform().position() + Vec3(0.1f, 0, 0));
    Steps(1);
  }
  EXPECT_EQ(log.Count("enter Pusher"), 1);
  // Moving the transform by code must give the kinematic body a speed it can pass on; merely
  // separating the two shapes would not leave the ball moving.
  EXPECT_GT(ball.GetComponent<Rigidbody>()->velocity().x, 0.5f);
  EXPECT_GT(ball.transform().position().x, 0.5f);

  physics().SetGravity({0, -9.81f, 0});
  prb.SetIsKinematic(false);
  Steps(10);
  // Back under gravity the former pusher drops about 0.2 in ten steps, so -0.1 leaves a margin.
  EXPECT_LT(pusher.transform().position().y, -0.1f);
}

TEST_F(PhysicsWorldTest, TriggersReportKinematicBodiesButNotStaticColliders) {
  GameObject& trigger = world.CreateGameObject("Trigger");
  // The trigger has no Rigidbody, so the body needed for a report has to come from the ball.
  trigger.AddComponent<SphereCollider>().SetIsTrigger(true);
  auto& triggerLog = trigger.AddComponent<Recorder>();
  Box("Wall", {0.5f, 0, 0}, {1, 1, 1});  // a static collider inside the trigger: no report

  GameObject& ball = Ball("Ball", {-5, 0, 0});
  ball.GetComponent<Rigidbody>()->SetIsKinematic(true);
  auto& ballLog = ball.AddComponent<Recorder>();
  Steps(2);
  // Here the ball overlaps the trigger at the origin. The first of the two steps gives the enter,
  // the second the stay, and the step after moving away gives the exit, hence a count of one for
  // each.
  ball.transform().SetPosition({-0.5f, 0, 0});
  Steps(2);
  ball.transform().SetPosition({-5, 0, 0});
  Steps(1);

  EXPECT_EQ(triggerLog.Count("tenter Ball"), 1);
  EXPECT_EQ(triggerLog.Count("tstay Ball"), 1);
  EXPECT_EQ(triggerLog.Count("texit Ball"), 1);
  EXPECT_EQ(ballLog.Count("tenter Trigger"), 1);
  EXPECT_EQ(ballLog.Count("texit Trigger"), 1);
  EXPECT_EQ(triggerLog.Count("tenter Wall"), 0);
  EXPECT_EQ(ballLog.Count("enter Wall"), 0);  // kinematic against static: no collision report
}

TEST_F(PhysicsWorldTest, RayAndSphereCastsHitTheFirstColliderInTheMask) {
  int ballLayer = world.layers().Define("Ball");
  int railLayer = world.layers().Define("Rail");
  GameObject& self = Ball("Self", {0, 0, 0});
  self.SetLayer(ballLayer);
  GameObject& near = Ball("Near", {0, 0, 5});
  near.SetLayer(railLayer);
  GameObject& far = Ball("Far", {0, 0, 10});
  far.SetLayer(ballLayer);
  GameObject& trigger = world.CreateGameObject("Trigger");
  trigger.transform().SetPosition({0, 0, 2});
  trigger.SetLayer(ballLayer);
  trigger.AddComponent<SphereCollider>().SetIsTrigger(true);
  // Define returns a layer's index, while a query takes a bit mask, so the index is shifted into a
  // bit.
  std::uint32_t balls = 1u << ballLayer, all = kAllLayers;

  RaycastHit hit;
  // Near is masked out by its layer and Trigger by the Ignore argument, although both lie closer
  // than Far.
  ASSERT_TRUE(physics().SphereCast({0, 0, 0}, 0.49f, {0, 0, 1}, hit, 100, balls,
                                   QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider()->gameObject().name(),
            "Far");  // Self is where the sphere starts: skipped
  // The distance is how far the sphere's centre travels: the surfaces meet when the centres are
  // 0.49 + 0.5 = 0.99 apart, so 10 - 0.99 = 9.01. The hit point lies on Far's surface at 10 - 0.5,
  // and the normal points back at the caster.
  EXPECT_NEAR(hit.distance, 10 - 0.99f, 1e-3);
  EXPECT_NEAR(hit.point.z, 9.5f, 1e-3);
  EXPECT_NEAR(hit.normal.z, -1, 1e-3);
  EXPECT_EQ(hit.rigidbody(), far.GetComponent<Rigidbody>());

  ASSERT_TRUE(physics().SphereCast({0, 0, 0}, 0.49f, {0, 0, 1}, hit, 100, all,
                                   QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider()->gameObject().name(), "Near");
  ASSERT_TRUE(physics().SphereCast({0, 0, 0}, 0.49f, {0, 0, 1}, hit, 100,
                                   all));  // triggers count by default
  EXPECT_EQ(hit.collider()->gameObject().name(), "Trigger");
  // Far would be met at 9.01, beyond the limit of 3, and the trigger within reach is ignored.
  EXPECT_FALSE(physics().SphereCast({0, 0, 0}, 0.49f, {0, 0, 1}, hit, 3, balls,
                                    QueryTriggerInteraction::Ignore));

  ASSERT_TRUE(
      physics().Raycast({0, 0, -5}, {0, 0, 1}, hit, 100, balls, QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider()->gameObject().name(), "Self");
  // From z -5 to Self's near surface at -0.5 is 4.5. Self counts this time because the ray starts
  // outside it.
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3);
  EXPECT_NEAR(hit.point.z, -0.5f, 1e-3);

  // Moved and deactivated objects are seen as they are now.
  near.transform().SetPosition({0, 0, -3});
  // No step runs between the move and the query. Near's surface at z -3.5 now comes before Self's
  // at -0.5.
  ASSERT_TRUE(physics().Raycast({0, 0, -10}, {0, 0, 1}, hit, 100, all));
  EXPECT_EQ(hit.collider()->gameObject().name(), "Near");
  near.SetActive(false);
  ASSERT_TRUE(physics().Raycast({0, 0, -10}, {0, 0, 1}, hit, 100, all));
  EXPECT_EQ(hit.collider()->gameObject().name(), "Self");
}

TEST_F(PhysicsWorldTest, ContinuousDetectionStopsFastBallsAtThinWalls) {
  physics().SetGravity({0, 0, 0});
  Box("Wall", {0, 0, 10}, {10, 10, 0.2f});
  GameObject& ball = Ball("Ball", {0, 0, 0});
  auto& rb = *ball.GetComponent<Rigidbody>();
  rb.SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
  rb.SetVelocity({0, 0, 100});  // two units per step, ten times the wall
  // Unhindered, 30 steps would carry the ball 60 units, far past the wall whose front face is at z
  // 9.9.
  Steps(30);
  EXPECT_LT(ball.transform().position().z, 10);
}

TEST_F(PhysicsWorldTest, AutomaticSimulationRunsInTheFrameLoopUnlessSwitchedOff) {
  GameObject& ball = Ball("Ball", {0, 10, 0});
  world.Tick(0.1);
  float afterAuto = ball.transform().position().y;
  EXPECT_LT(afterAuto, 10);
  // A frame of 0.1 seconds holds five steps of 0.02.
  EXPECT_EQ(physics().stepCount(), 5);

  physics().SetAutoSimulation(false);
  world.Tick(0.1);
  // Compared exactly: with automatic simulation off, a frame must not move the ball at all, while
  // a manual Step still does.
  EXPECT_EQ(ball.transform().position().y, afterAuto);
  physics().Step(kDt);
  EXPECT_LT(ball.transform().position().y, afterAuto);
}

TEST_F(PhysicsWorldTest, AHandlerThatDeactivatesItsObjectEndsItsReports) {
  Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  GameObject& ball = Ball("Ball", {0, 1, 0});
  auto& log = ball.AddComponent<Recorder>();
  log.deactivateOnEnter = true;
  // The ball lands well within these 60 steps. The remaining ones would bring stay reports, or an
  // exit, if the inactive object were still being told.
  Steps(60);
  EXPECT_EQ(log.Count("enter Floor"), 1);
  EXPECT_EQ(log.Count("stay Floor"), 0);
  EXPECT_EQ(log.Count("exit Floor"), 0);
  // Deactivating takes the body out of the simulation, yet the component stays on the object and
  // can be asked.
  EXPECT_FALSE(ball.GetComponent<Rigidbody>()->inWorld());

  ball.SetActive(true);  // back in the world, touching again
  log.deactivateOnEnter = false;
  Steps(2);
  // The ball is still where it was switched off, so the old contact counts as a new one and is
  // reported by an enter.
  EXPECT_EQ(log.Count("enter Floor"), 2);
}

TEST_F(PhysicsWorldTest, StaticMeshColliderHoldsABall) {
  auto mesh = std::make_shared<Mesh>("Ground");
  mesh->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
  // Indices run so that the cross product of a triangle's first and second edge from its first
  // vertex points up: (10,0,10) x (10,0,0) gives +y, the side the ball lands on.
  mesh->triangles = {0, 2, 1, 0, 3, 2};
  GameObject& ground = world.CreateGameObject("Ground");
  ground.AddComponent<MeshCollider>().SetSharedMesh(mesh);
  GameObject& ball = Ball("Ball", {0, 2, 0});
  // Two seconds leave time for the fall of 1.5 units and for settling on the surface at y 0.
  Steps(100);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
}

TEST(PhysicsTemplatesTest, TemplatesNameBodiesAndCollidersWithTagsLayersAndMaterials) {
  World world;
  // Has to come before Instantiate, which looks up the component types that the template names.
  RegisterPhysicsComponents(world.components());
  world.templates().AddFromText(R"({
    "name": "Ball", "tag": "ballTag", "layer": "Ball", "position": [1, 0, 2],
    "components": [
      {"type": "Rigidbody", "fields": {"mass": 2, "isKinematic": true, "collisionDetectionMode": "ContinuousDynamic",
                                       "constraints": ["FreezePositionY", "FreezeRotation"]}},
      {"type": "SphereCollider", "fields": {"radius": 0.25, "material": {"bounciness": 0.9, "bounceCombine": "Maximum"}}}
    ]})");
  GameObject& ball = world.Instantiate("Ball");
  auto* rb = ball.GetComponent<Rigidbody>();
  auto* sphere = ball.GetComponent<SphereCollider>();
  ASSERT_TRUE(rb && sphere);
  EXPECT_FLOAT_EQ(rb->mass(), 2);
  EXPECT_TRUE(rb->isKinematic());
  EXPECT_EQ(rb->collisionDetectionMode(), CollisionDetectionMode::ContinuousDynamic);
  EXPECT_EQ(rb->constraints(),
            RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
  EXPECT_FLOAT_EQ(sphere->radius(), 0.25f);
  EXPECT_EQ(sphere->material().bounceCombine, PhysicMaterialCombine::Maximum);
  EXPECT_EQ(sphere->attachedRigidbody(), rb);
  EXPECT_EQ(sphere->tag(), "ballTag");
  EXPECT_EQ(sphere->layer(), world.layers().NameToLayer("Ball"));

  RaycastHit hit;
  ASSERT_TRUE(PhysicsWorld::Of(world).Raycast({1, 0, -5}, {0, 0, 1}, hit));
  // The template puts the centre at z 2 with radius 0.25, so the ray from z -5 travels 1.75 + 5 =
  // 6.75.
  EXPECT_NEAR(hit.distance, 6.75f, 1e-3);

  // Adding the template lies outside the try block: the wrong value is expected to surface when an
  // object is made from it.
  world.templates().AddFromText(R"({"name": "Bad", "components": [
      {"type": "Rigidbody", "fields": {"collisionDetectionMode": "Sometimes"}}]})");
  try {
    world.Instantiate("Bad");
    FAIL() << "expected a template error";
  } catch (const TemplateError& e) {
    // The message must list the accepted names, so whoever wrote the template can correct it.
    EXPECT_NE(std::string(e.what()).find(
                  "Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace gh
