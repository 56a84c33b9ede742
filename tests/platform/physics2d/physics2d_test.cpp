// The 2D physics world on the virtual clock: bodies follow their transforms
// and the other way round, contacts and triggers are reported to both sides,
// layers filter, and the queries find what the game code asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

#include "platform/engine/world.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/physics2d_components.h"
#include "platform/physics2d/physics2d_math.h"
#include "platform/physics2d/physics2d_world.h"
#include "platform/physics2d/rigidbody2d.h"

namespace gh {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Writes every report it hears as "<event> <other object>".
class Recorder : public Behaviour {
 public:
  std::vector<std::string> log;
  Vec2 lastNormal{0};
  void OnCollisionEnter2D(const Collision2D& c) override {
    log.push_back("enter " + c.gameObject->name());
    if (c.contactCount > 0) lastNormal = c.contacts[0].normal;
  }
  void OnCollisionExit2D(const Collision2D& c) override {
    log.push_back("exit " + c.gameObject->name());
  }
  void OnTriggerEnter2D(Collider2D& other) override {
    log.push_back("tenter " + other.gameObject().name());
  }
  void OnTriggerExit2D(Collider2D& other) override {
    log.push_back("texit " + other.gameObject().name());
  }
  size_t Count(const std::string& entry) const {
    return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
  }
};

GameObject& Wall(World& world, const std::string& name, Vec2 a, Vec2 b) {
  GameObject& wall = world.CreateGameObject(name);
  auto& rb = wall.AddComponent<Rigidbody2D>();
  rb.bodyType = RigidbodyType2D::Static;
  wall.AddComponent<EdgeCollider2D>().SetPoints({a, b});
  return wall;
}

GameObject& Ball(World& world, const std::string& name, Vec2 at, float radius = 0.1f) {
  GameObject& ball = world.CreateGameObject(name);
  ball.transform().SetPosition(Vec3(at, 0));
  auto& rb = ball.AddComponent<Rigidbody2D>();
  rb.gravityScale = 0;
  rb.freezeRotation = true;
  auto& c = ball.AddComponent<CircleCollider2D>();
  c.SetRadius(radius);
  c.SetFriction(0);
  c.SetBounciness(1);
  return ball;
}

GameObject& Sensor(World& world, const std::string& name, Vec2 at, Vec2 size) {
  GameObject& s = world.CreateGameObject(name);
  s.transform().SetPosition(Vec3(at, 0));
  s.AddComponent<Rigidbody2D>().bodyType = RigidbodyType2D::Kinematic;
  auto& box = s.AddComponent<BoxCollider2D>();
  box.SetSize(size);
  box.SetTrigger(true);
  return s;
}

void Advance(World& world, double seconds) {
  for (double t = 0; t < seconds - 1e-9; t += kFrame) world.Tick(kFrame);
}

TEST(Physics2D, DynamicBodyFallsAndWritesItsTransform) {
  World world;
  GameObject& box = world.CreateGameObject("box");
  box.transform().SetPosition({0, 10, 3});
  box.AddComponent<Rigidbody2D>();
  box.AddComponent<BoxCollider2D>();
  Advance(world, 1.0);
  Vec3 p = box.transform().position();
  EXPECT_NEAR(p.y, 10 - 0.5 * 9.81, 0.3);  // about half g t^2 after a second
  EXPECT_FLOAT_EQ(p.z, 3);                 // depth is the scene's, not physics'
  EXPECT_FLOAT_EQ(box.GetComponent<Rigidbody2D>()->position().y, p.y);
}

// Box2D stops the program on values that are not numbers and overflows on
// runaway sizes: a script's bad value is refused or kept in bounds, the
// world goes on stepping, and the body stays where numbers put it.
TEST(Physics2D, ValuesThatAreNotNumbersOrRunAwayNeverReachBox2D) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    void (*apply)(GameObject& ball, float nan, float inf);
  };
  const Case cases[] = {
      {"huge radius",
       [](GameObject& b, float, float) { b.GetComponent<CircleCollider2D>()->SetRadius(1e30f); }},
      {"radius not a number",
       [](GameObject& b, float nan, float) { b.GetComponent<CircleCollider2D>()->SetRadius(nan); }},
      {"radius not a number, away from the centre",
       [](GameObject& b, float nan, float) {
         auto* c = b.GetComponent<CircleCollider2D>();
         c->SetOffset({1, 0});
         c->SetRadius(nan);
       }},
      {"scaled to nothing, away from the centre",
       [](GameObject& b, float, float) {
         b.GetComponent<CircleCollider2D>()->SetOffset({1, 0});
         b.transform().SetLocalScale({0, 0, 1});
       }},
      {"offset not a number",
       [](GameObject& b, float nan, float) {
         b.GetComponent<CircleCollider2D>()->SetOffset({nan, 0});
       }},
      {"box size infinite",
       [](GameObject& b, float, float inf) {
         b.AddComponent<BoxCollider2D>().SetSize({inf, 1});
       }},
      {"velocity",
       [](GameObject& b, float nan, float) {
         b.GetComponent<Rigidbody2D>()->SetVelocity({nan, 1});
       }},
      {"angular velocity",
       [](GameObject& b, float, float inf) {
         b.GetComponent<Rigidbody2D>()->SetAngularVelocity(inf);
       }},
      {"force",
       [](GameObject& b, float nan, float) {
         b.GetComponent<Rigidbody2D>()->AddForce({0, nan});
       }},
      {"position",
       [](GameObject& b, float nan, float) {
         b.GetComponent<Rigidbody2D>()->SetPosition({nan, nan});
       }},
      {"rotation",
       [](GameObject& b, float, float inf) { b.GetComponent<Rigidbody2D>()->SetRotation(inf); }},
      {"transform",
       [](GameObject& b, float nan, float) {
         b.transform().SetPosition({nan, 0, 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    world.mutableTime().fixedDeltaTime = static_cast<float>(kFrame);
    Wall(world, "Down", {-20, -2}, {20, -2});
    GameObject& ball = Ball(world, "ball", {0, 0}, 0.5f);
    auto* rb = ball.GetComponent<Rigidbody2D>();
    rb->gravityScale = 1;
    rb->SetBodyType(RigidbodyType2D::Dynamic);
    rb->SetVelocity({1, -3});
    rb->collisionDetection = CollisionDetectionMode2D::Continuous;
    Advance(world, 0.1);
    c.apply(ball, nan, inf);
    Advance(world, 1.0);  // continuous collision against the wall, masses, the broad phase
    EXPECT_TRUE(IsFinite(rb->position()));
    EXPECT_TRUE(IsFinite(rb->velocity()));
    EXPECT_TRUE(std::isfinite(rb->rotation()));
    EXPECT_TRUE(std::isfinite(rb->mass()));
  }
}

TEST(Physics2D, BallBouncesOffEachWallAndReportsIt) {
  World world;
  Wall(world, "Right", {2, -2}, {2, 2});
  Wall(world, "Left", {-2, -2}, {-2, 2});
  Wall(world, "Up", {-2, 2}, {2, 2});
  Wall(world, "Down", {-2, -2}, {2, -2});
  GameObject& ball = Ball(world, "ball", {0, 0});
  auto& rec = ball.AddComponent<Recorder>();
  auto* rb = ball.GetComponent<Rigidbody2D>();
  rb->SetVelocity({5, 3});
  Advance(world, 4.0);
  for (const char* wall : {"enter Right", "enter Left", "enter Up", "enter Down"})
    EXPECT_GE(rec.Count(wall), 1u) << wall;
  // Perfectly elastic without friction: the speed is kept, the ball stays inside.
  EXPECT_NEAR(glm::length(rb->velocity()), glm::length(Vec2(5, 3)), 0.05);
  Vec3 p = ball.transform().position();
  EXPECT_LT(std::abs(p.x), 2.0f);
  EXPECT_LT(std::abs(p.y), 2.0f);
}

TEST(Physics2D, WallReportsNormalPointingBackAtTheBall) {
  World world;
  Wall(world, "Right", {1, -5}, {1, 5});
  GameObject& ball = Ball(world, "ball", {0, 0});
  auto& rec = ball.AddComponent<Recorder>();
  ball.GetComponent<Rigidbody2D>()->SetVelocity({4, 0});
  Advance(world, 0.5);
  ASSERT_EQ(rec.Count("enter Right"), 1u);
  EXPECT_NEAR(rec.lastNormal.x, -1.0f, 1e-4);
  EXPECT_LT(ball.GetComponent<Rigidbody2D>()->velocity().x, 0.0f);
}

TEST(Physics2D, GrazingContactsSlideUnlessTheThresholdIsZero) {
  for (float threshold : {1.0f, 0.0f}) {
    World world;
    Physics2DWorld::Of(world).SetVelocityThreshold(threshold);
    Wall(world, "Right", {1, -50}, {1, 50});
    GameObject& ball = Ball(world, "ball", {0.85f, 0});
    ball.GetComponent<Rigidbody2D>()->SetVelocity(
        {0.5f, 8});  // meets the wall at 0.5 units per second
    Advance(world, 0.5);
    float vx = ball.GetComponent<Rigidbody2D>()->velocity().x;
    if (threshold > 0)
      EXPECT_NEAR(vx, 0, 1e-3);  // slides along the wall
    else
      EXPECT_NEAR(vx, -0.5f, 1e-3);  // bounces off it
  }
}

TEST(Physics2D, FastBallDoesNotPassThroughAThinWall) {
  World world;
  Wall(world, "Right", {1, -5}, {1, 5});
  GameObject& ball = Ball(world, "ball", {0, 0}, 0.05f);
  ball.GetComponent<Rigidbody2D>()->SetVelocity({300, 0});  // 6 units per step
  Advance(world, 0.2);
  EXPECT_LT(ball.transform().position().x, 1.0f);
}

TEST(Physics2D, TriggerEnterAndExitReachBothSidesAsTheTransformMoves) {
  World world;
  GameObject& ball = Ball(world, "ball", {0, 0});
  auto& ballRec = ball.AddComponent<Recorder>();
  GameObject& fish = Sensor(world, "fish", {5, 0}, {1, 1});
  auto& fishRec = fish.AddComponent<Recorder>();
  Advance(world, 0.1);
  EXPECT_TRUE(ballRec.log.empty());

  fish.transform().SetPosition({0.3f, 0, 0});  // moved by its transform, as fish are
  Advance(world, 0.05);
  EXPECT_EQ(ballRec.log, (std::vector<std::string>{"tenter fish"}));
  EXPECT_EQ(fishRec.log, (std::vector<std::string>{"tenter ball"}));
  // A sensor does not push: the ball keeps resting.
  EXPECT_FLOAT_EQ(ball.transform().position().x, 0);

  fish.transform().SetPosition({5, 0, 0});
  Advance(world, 0.05);
  EXPECT_EQ(ballRec.log.back(), "texit fish");
  EXPECT_EQ(fishRec.log.back(), "texit ball");
}

TEST(Physics2D, AMovedSensorMeetsASleepingBody) {
  World world;
  GameObject& ball = Ball(world, "ball", {0, 0});
  auto& rec = ball.AddComponent<Recorder>();
  GameObject& fish = Sensor(world, "fish", {5, 0}, {1, 1});
  Advance(world, 2.0);  // both at rest long enough to fall asleep
  EXPECT_FALSE(ball.GetComponent<Rigidbody2D>()->IsAwake());
  for (int i = 0; i < 60 && rec.log.empty(); ++i) {
    fish.transform().SetPosition({5.0f - 0.1f * static_cast<float>(i), 0, 0});
    world.Tick(kFrame);
  }
  EXPECT_EQ(rec.log, (std::vector<std::string>{"tenter fish"}));
  EXPECT_LT(fish.transform().position().x,
            0.85f);  // met as the shapes began to overlap, not much later
}

TEST(Physics2D, SwitchingAColliderOffEndsItsContactAtOnce) {
  World world;
  GameObject& ball = Ball(world, "ball", {0, 0});
  auto& rec = ball.AddComponent<Recorder>();
  GameObject& fish = Sensor(world, "fish", {0, 0}, {1, 1});
  Advance(world, 0.05);
  ASSERT_EQ(rec.log, (std::vector<std::string>{"tenter fish"}));

  fish.GetComponent<BoxCollider2D>()->SetEnabled(false);
  EXPECT_EQ(rec.log.back(), "texit fish");  // before any further step
  fish.GetComponent<BoxCollider2D>()->SetEnabled(true);
  Advance(world, 0.05);
  EXPECT_EQ(rec.Count("tenter fish"), 2u);

  // Deactivating the other object, or destroying it, ends the contact too.
  fish.SetActive(false);
  EXPECT_EQ(rec.Count("texit fish"), 2u);
  fish.SetActive(true);
  Advance(world, 0.05);
  EXPECT_EQ(rec.Count("tenter fish"), 3u);
  world.Destroy(fish);
  world.Tick(kFrame);
  EXPECT_EQ(rec.Count("texit fish"), 3u);
}

TEST(Physics2D, ReportsOfAnEarlierActivationAreDropped) {
  // A handler that hands its object back to a pool and takes it out again
  // in the same delivery must not hear the old contacts of that object.
  struct Recycler : Behaviour {
    int enters = 0;
    void OnTriggerEnter2D(Collider2D&) override {
      ++enters;
      gameObject().SetActive(false);
      gameObject().SetActive(true);
    }
  };
  World world;
  GameObject& ball = Ball(world, "ball", {0, 0}, 0.2f);
  auto& recycler = ball.AddComponent<Recycler>();
  Sensor(world, "a", {0, 0}, {1, 1});
  Sensor(world, "b", {0, 0}, {1, 1});
  world.Tick(kFrame);
  world.Tick(kFrame);
  EXPECT_EQ(recycler.enters, 1);  // the second enter of the same step belonged to the old life
  Advance(world, 0.05);
  EXPECT_GE(recycler.enters, 2);  // the new life sees the overlaps afresh
}

TEST(Physics2D, ReportsOfAColliderDestroyedAtOnceAreDropped) {
  // Two balls enter one fish in the same step; the first report's handler
  // destroys the fish outright, so the second report names a freed collider.
  struct Eater : Behaviour {
    int enters = 0;
    void OnTriggerEnter2D(Collider2D& other) override {
      ++enters;
      world().DestroyImmediate(other.gameObject());
    }
  };
  World world;
  auto& first = Ball(world, "a", {0, 0}).AddComponent<Eater>();
  auto& second = Ball(world, "b", {0, 0}).AddComponent<Eater>();
  Sensor(world, "fish", {0, 0}, {1, 1});
  world.Tick(kFrame);
  world.Tick(kFrame);
  EXPECT_EQ(first.enters + second.enters, 1);
  EXPECT_EQ(world.Find("fish"), nullptr);
}

// Trigger bodies (kinematic or static, all colliders triggers) never pair
// with each other: a crowd of overlapping ones makes no Box2D contact, yet a
// ball crossing it meets each member whose layer it collides with.
TEST(Physics2D, ACrowdOfTriggerBodiesMakesNoPairsAmongThemselves) {
  World world;
  int shy = world.layers().Define("Shy");
  auto& physics = Physics2DWorld::Of(world);
  for (int i = 0; i < 200; ++i) {
    GameObject& s = Sensor(world, "fish", {0.01f * static_cast<float>(i % 10), 0}, {1, 1});
    if (i % 4 == 0) s.SetLayer(shy);  // 50 of them ignore the ball's layer
  }
  physics.IgnoreLayerCollision(shy, 0);
  GameObject& ball = Ball(world, "ball", {-3, 0});
  auto& rec = ball.AddComponent<Recorder>();
  ball.GetComponent<Rigidbody2D>()->SetVelocity({6, 0});
  Advance(world, 0.5);  // inside the crowd
  EXPECT_EQ(physics.triggerFixtureCount(), 200);
  EXPECT_EQ(physics.b2()->GetContactCount(), 0);
  EXPECT_EQ(physics.contactCount(), 150);
  EXPECT_EQ(rec.Count("tenter fish"), 150u);
  EXPECT_EQ(rec.Count("texit fish"), 0u);
  Advance(world, 1.0);  // out the other side
  EXPECT_GT(ball.transform().position().x, 2);
  EXPECT_EQ(rec.Count("texit fish"), 150u);
  EXPECT_EQ(physics.contactCount(), 0);
}

// A body changes kind with its colliders and type; a kinematic trigger body
// still moves by its velocity; either kind is found by queries.
TEST(Physics2D, TriggerBodiesChangeKindAndMoveByVelocity) {
  World world;
  auto& physics = Physics2DWorld::Of(world);
  GameObject& ball = Ball(world, "ball", {0, 0}, 0.2f);
  auto& rec = ball.AddComponent<Recorder>();
  GameObject& gate = Sensor(world, "gate", {-3, 0}, {1, 1});
  auto* rb = gate.GetComponent<Rigidbody2D>();
  rb->SetVelocity({6, 0});
  Advance(world, 0.5);  // moved by its velocity onto the resting ball
  EXPECT_NEAR(rb->position().x, 0, 0.1f);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"tenter gate"}));
  rb->SetVelocity({0, 0});
  std::vector<Collider2D*> found;
  EXPECT_EQ(physics.OverlapPointAll(rb->position() - Vec2(0.4f, 0), found), 1);
  EXPECT_EQ(found, (std::vector<Collider2D*>{gate.GetComponent<BoxCollider2D>()}));
  EXPECT_EQ(physics.Raycast({-5, 0}, {1, 0}).collider, gate.GetComponent<BoxCollider2D>());

  // Made solid, the gate is a Box2D body: the overlap ends and a collision
  // begins; a trigger again, the collision ends and the overlap is met afresh.
  gate.GetComponent<BoxCollider2D>()->SetTrigger(false);
  EXPECT_EQ(rec.log.back(), "texit gate");  // at once
  Advance(world, 0.05);
  EXPECT_EQ(physics.triggerFixtureCount(), 0);
  gate.GetComponent<BoxCollider2D>()->SetTrigger(true);
  EXPECT_EQ(physics.triggerFixtureCount(), 1);
  Advance(world, 0.05);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"tenter gate", "texit gate", "enter gate",
                                               "exit gate", "tenter gate"}));
}

// A trigger body swims by its transform while its Box2D body is switched off:
// every reader (its body's pose, queries, bounds, a change of kind) finds it
// where the transform put it at the last step, never where it started.
TEST(Physics2D, ATriggerBodyMovedByItsTransformIsFoundWhereItIs) {
  World world;
  auto& physics = Physics2DWorld::Of(world);
  physics.autoSyncTransforms = false;  // readers see the step's poses only
  GameObject& fish = Sensor(world, "fish", {0, 0}, {2, 0.5f});
  auto* rb = fish.GetComponent<Rigidbody2D>();
  auto* box = fish.GetComponent<BoxCollider2D>();
  Advance(world, kFrame);
  for (int i = 1; i <= 3; ++i) {  // a few frames along its way
    fish.transform().SetPositionAndRotation(
        Vec3(2.0f * static_cast<float>(i), 1, 0),
        math::WithEulerZ(math::kIdentity, 30.0f * static_cast<float>(i)));
    Advance(world, kFrame);
  }
  const Vec2 at(6, 1);  // turned 90 degrees: 0.5 wide, 2 tall
  EXPECT_NEAR(rb->position().x, at.x, 1e-5f);
  EXPECT_NEAR(rb->position().y, at.y, 1e-5f);
  EXPECT_NEAR(rb->rotation(), 90, 1e-3f);
  EXPECT_NEAR(rb->body()->GetPosition().x, at.x, 1e-5f);
  Bounds2D b = box->bounds();
  EXPECT_NEAR(b.min.y, at.y - 1, 0.02f);  // a polygon has a skin of 0.01
  EXPECT_NEAR(b.max.x, at.x + 0.25f, 0.02f);
  EXPECT_TRUE(box->OverlapPoint(at + Vec2(0, 0.9f)));
  EXPECT_FALSE(box->OverlapPoint(at + Vec2(0.9f, 0)));
  EXPECT_EQ(physics.OverlapPoint(at + Vec2(0, 0.9f)), box);
  EXPECT_EQ(physics.OverlapPoint({0, 0}), nullptr);
  EXPECT_EQ(physics.OverlapCircle(at + Vec2(0, 1.2f), 0.3f), box);
  RaycastHit2D hit = physics.Raycast(at - Vec2(5, 0), {1, 0});
  EXPECT_EQ(hit.collider, box);
  EXPECT_NEAR(hit.point.x, at.x - 0.25f, 1e-4f);
  EXPECT_EQ(physics.CircleCast(at - Vec2(0, 5), 0.1f, {0, 1}, 10).collider, box);

  // Made solid, it enters Box2D where it is: a ball resting there meets it.
  GameObject& ball = Ball(world, "ball", at + Vec2(0, 0.9f), 0.2f);
  auto& rec = ball.AddComponent<Recorder>();
  Advance(world, kFrame);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"tenter fish"}));
  box->SetTrigger(false);
  Advance(world, kFrame);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"tenter fish", "texit fish", "enter fish"}));
  EXPECT_NEAR(rb->body()->GetPosition().x, at.x, 1e-5f);
}

// A trigger body's proxies take their turn straight from its transform's
// rotation: a rotation that is not a unit quaternion, nothing at all, or not
// a number leaves them finite, and a turn of numbers puts them back.
TEST(Physics2D, ATriggerBodyTurnedByRotationsThatAreNotTurnsStaysFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  World world;
  world.mutableTime().fixedDeltaTime = static_cast<float>(kFrame);
  GameObject& fish = Sensor(world, "fish", {0, 0}, {2, 0.5f});
  auto* rb = fish.GetComponent<Rigidbody2D>();
  auto* box = fish.GetComponent<BoxCollider2D>();
  GameObject& ball = Ball(world, "ball", {0, 0}, 0.2f);
  ball.GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Dynamic);
  Advance(world, kFrame);
  for (Quat q : {Quat(1e10f, 0, 0, 1e10f), Quat(1e19f, 0, 0, 1e19f), Quat(0, 0, 0, 0),
                 Quat(nan, 0, 0, nan), Quat(1, nan, 0, 0)}) {
    SCOPED_TRACE(testing::Message() << q.w << " " << q.x << " " << q.y << " " << q.z);
    fish.transform().SetRotation(q);
    Advance(world, kFrame);
    Bounds2D b = box->bounds();
    EXPECT_TRUE(IsFinite(b.min) && IsFinite(b.max));
    EXPECT_TRUE(std::isfinite(rb->rotation()));
    EXPECT_FALSE(box->OverlapPoint({30, 30}));
  }
  fish.transform().SetRotation(math::WithEulerZ(math::kIdentity, 90));
  Advance(world, kFrame);
  EXPECT_NEAR(rb->rotation(), 90, 1e-3f);
  EXPECT_TRUE(box->OverlapPoint({0, 0.9f}));
  EXPECT_FALSE(box->OverlapPoint({0.9f, 0}));
}

// A trigger body with many colliders on its children moves all of them, and
// a changed shape is found as it is now.
TEST(Physics2D, EveryColliderOfAMovingTriggerBodyGoesWithIt) {
  World world;
  auto& physics = Physics2DWorld::Of(world);
  physics.autoSyncTransforms = false;  // readers see the step's poses only
  GameObject& fish = world.CreateGameObject("fish");
  fish.AddComponent<Rigidbody2D>().SetBodyType(RigidbodyType2D::Kinematic);
  std::vector<CircleCollider2D*> parts;
  for (int i = 0; i < 6; ++i) {
    GameObject& part = world.CreateGameObject("part");
    part.transform().SetParent(&fish.transform(), false);
    part.transform().SetLocalPosition(Vec3(static_cast<float>(i), 0, 0));
    auto& c = part.AddComponent<CircleCollider2D>();
    c.SetRadius(0.3f);
    c.SetTrigger(true);
    parts.push_back(&c);
  }
  Advance(world, 0.1);
  ASSERT_EQ(physics.triggerFixtureCount(), 6);
  fish.transform().SetPosition(Vec3(0, 10, 0));
  parts[5]->SetRadius(0.45f);
  Advance(world, 0.1);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(physics.OverlapPoint({static_cast<float>(i), 10.25f}), parts[i]) << i;
    EXPECT_EQ(physics.OverlapPoint({static_cast<float>(i), 0}), nullptr) << i;
  }
  EXPECT_EQ(physics.OverlapPoint({5, 10.4f}), parts[5]);
  EXPECT_EQ(physics.OverlapPoint({4, 10.4f}), nullptr);
}

// A trigger body's Box2D body lives outside the stepped Box2D world (whose
// step walks all of its bodies) and stays there through its pool's
// round trips; made dynamic it comes back whole: its collider's settings,
// filter and mass, where the transform put it, falling under gravity.
TEST(Physics2D, ATriggerBodyStaysOutOfTheSteppedWorldUntilItChangesKind) {
  World world;
  auto& physics = Physics2DWorld::Of(world);
  GameObject& ball = Ball(world, "ball", {0, 5});
  GameObject& fish = Sensor(world, "fish", {0, 0}, {2, 1});
  auto* rb = fish.GetComponent<Rigidbody2D>();
  auto* box = fish.GetComponent<BoxCollider2D>();
  box->SetDensity(2);
  box->SetFriction(0.7f);
  box->SetBounciness(0.3f);
  fish.SetLayer(world.layers().Define("Fish"));
  Advance(world, 0.1);
  EXPECT_EQ(physics.b2()->GetBodyCount(), 1);  // the ball's
  EXPECT_EQ(physics.bodyCount(), 2);
  b2Body* parked = rb->body();
  ASSERT_NE(parked, nullptr);
  EXPECT_NE(parked->GetWorld(), physics.b2());
  for (int i = 0; i < 3; ++i) {  // back to a pool and out again
    fish.SetActive(false);
    fish.transform().SetPosition(Vec3(static_cast<float>(i + 1), 0, 0));
    fish.SetActive(true);
    Advance(world, kFrame);
  }
  EXPECT_EQ(rb->body(), parked);
  EXPECT_EQ(physics.b2()->GetBodyCount(), 1);
  b2Filter filter = box->fixtures()[0]->GetFilterData();

  rb->SetBodyType(RigidbodyType2D::Dynamic);
  b2Body* body = rb->body();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetWorld(), physics.b2());
  EXPECT_EQ(physics.b2()->GetBodyCount(), 2);
  EXPECT_EQ(physics.bodyCount(), 2);
  ASSERT_EQ(box->fixtures().size(), 1u);
  b2Fixture* f = box->fixtures()[0];
  EXPECT_EQ(f, body->GetFixtureList());
  EXPECT_TRUE(f->IsSensor());
  EXPECT_FLOAT_EQ(f->GetFriction(), 0.7f);
  EXPECT_FLOAT_EQ(f->GetRestitution(), 0.3f);
  EXPECT_EQ(f->GetFilterData().categoryBits, filter.categoryBits);
  EXPECT_EQ(f->GetFilterData().maskBits, filter.maskBits);
  EXPECT_NEAR(rb->mass(), 2 * 2 * 1, 0.05f);
  EXPECT_FLOAT_EQ(body->GetPosition().x, 3);
  EXPECT_EQ(physics.OverlapPoint({3.5f, 0}), box);
  Advance(world, 0.5);
  EXPECT_LT(fish.transform().position().y, -0.5f);
  EXPECT_FLOAT_EQ(ball.transform().position().y, 5);  // no gravity on the ball
}

// A trigger collider without a rigid body (a zone) is kept out of the broad
// phase as well, and goes back into it when made solid.
TEST(Physics2D, ALoneTriggerColliderIsATriggerBodyToo) {
  World world;
  auto& physics = Physics2DWorld::Of(world);
  GameObject& zone = world.CreateGameObject("zone");
  auto& box = zone.AddComponent<BoxCollider2D>();
  box.SetSize({40, 40});  // screen-sized, as a play-area box is
  box.SetTrigger(true);
  GameObject& ball = Ball(world, "ball", {0, 0});
  auto& rec = ball.AddComponent<Recorder>();
  Advance(world, 0.05);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"tenter zone"}));
  EXPECT_EQ(physics.triggerFixtureCount(), 1);
  EXPECT_EQ(physics.b2()->GetProxyCount(), 1);  // only the ball is in Box2D's tree
  EXPECT_EQ(physics.OverlapPoint({15, 15}), &box);
  box.SetTrigger(false);
  EXPECT_EQ(rec.log.back(), "texit zone");
  EXPECT_EQ(physics.b2()->GetProxyCount(), 2);
}

TEST(Physics2D, LayerMatrixFiltersContactsAndQueriesTakeMasks) {
  World world;
  int fishLayer = world.layers().Define("Fish");
  int bulletLayer = world.layers().Define("Bullet");
  GameObject& a = Ball(world, "a", {0, 0}, 0.3f);
  a.SetLayer(bulletLayer);
  GameObject& b = Ball(world, "b", {0.2f, 0}, 0.3f);
  b.SetLayer(bulletLayer);
  GameObject& fish = Sensor(world, "fish", {0, 0}, {1, 1});
  fish.SetLayer(fishLayer);
  auto& physics = Physics2DWorld::Of(world);
  physics.IgnoreLayerCollision(bulletLayer, bulletLayer);
  auto& rec = a.AddComponent<Recorder>();
  Advance(world, 0.1);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"tenter fish"}));  // bullets pass through each other

  std::uint32_t fishMask = 1u << fishLayer;
  EXPECT_EQ(physics.OverlapPoint({0.45f, 0.45f}, fishMask), fish.GetComponent<BoxCollider2D>());
  EXPECT_EQ(physics.OverlapPoint({0.0f, 0.0f}, 1u << bulletLayer)->gameObject().layer(),
            bulletLayer);
  EXPECT_EQ(physics.OverlapPoint({3, 3}), nullptr);
  std::vector<Collider2D*> all;
  EXPECT_EQ(physics.OverlapPointAll({0.1f, 0}, all), 3);
}

TEST(Physics2D, CircleCastHitsWhatItStartsInOrTheNearestOnItsWay) {
  World world;
  GameObject& near = Sensor(world, "near", {3, 0}, {1, 1});
  Sensor(world, "far", {6, 0}, {1, 1});
  auto& physics = Physics2DWorld::Of(world);

  RaycastHit2D inside = physics.CircleCast({3, 0}, 0.01f, {0, 1}, 0.01f);
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside.collider->gameObject().name(), "near");
  EXPECT_FLOAT_EQ(inside.distance, 0);

  RaycastHit2D swept = physics.CircleCast({0, 0}, 0.25f, {1, 0}, 10);
  ASSERT_TRUE(swept);
  EXPECT_EQ(&swept.collider->gameObject(), &near);
  EXPECT_NEAR(swept.distance, 2.25f, 0.02f);

  EXPECT_FALSE(physics.CircleCast({0, 0}, 0.01f, {0, 1}, 0.01f));  // empty water
  EXPECT_FALSE(physics.CircleCast({0, 0}, 0.25f, {1, 0}, 1.0f));   // too short

  RaycastHit2D ray = physics.Raycast({0, 0}, {1, 0});
  ASSERT_TRUE(ray);
  EXPECT_EQ(&ray.collider->gameObject(), &near);
  EXPECT_NEAR(ray.point.x, 2.5f, 1e-3);
  EXPECT_NEAR(ray.normal.x, -1.0f, 1e-4);
}

TEST(Physics2D, ShapesFollowTheTransformScaleAndChildPlacement) {
  World world;
  GameObject& box = world.CreateGameObject("box");
  box.transform().SetLocalScale({4, 2, 1});
  auto& collider = box.AddComponent<BoxCollider2D>();  // no rigid body: a static body of its own
  EXPECT_TRUE(collider.OverlapPoint({1.9f, 0.9f}));
  EXPECT_FALSE(collider.OverlapPoint({2.1f, 0}));
  box.transform().SetLocalScale({1, 1, 1});  // queries see the new size at once
  EXPECT_FALSE(collider.OverlapPoint({1.9f, 0.9f}));
  Bounds2D b = collider.bounds();
  EXPECT_NEAR(b.extents().x, 0.5f, 0.02f);

  // A collider on a child moves with the parent's body, offset by the child's placement.
  GameObject& fish = world.CreateGameObject("fish");
  fish.AddComponent<Rigidbody2D>().bodyType = RigidbodyType2D::Kinematic;
  GameObject& tail = world.CreateGameObject("tail", &fish.transform());
  tail.transform().SetLocalPosition({2, 0, 0});
  auto& tailShape = tail.AddComponent<CircleCollider2D>();
  tailShape.SetRadius(0.5f);
  EXPECT_EQ(tailShape.attachedRigidbody(), fish.GetComponent<Rigidbody2D>());
  fish.transform().SetLocalEulerAngles({0, 0, 90});  // the tail swings to (0, 2)
  EXPECT_TRUE(tailShape.OverlapPoint({0, 2}));
  EXPECT_FALSE(tailShape.OverlapPoint({2, 0}));
  // Shapes kept from step to step still follow a new size, a moved child and
  // a scaled body.
  Advance(world, 0.05);
  tailShape.SetRadius(1.0f);
  EXPECT_TRUE(tailShape.OverlapPoint({0, 2.9f}));
  tail.transform().SetLocalPosition({3, 0, 0});
  Advance(world, 0.05);
  EXPECT_TRUE(tailShape.OverlapPoint({0, 3.9f}));
  fish.transform().SetLocalScale({0.5f, 0.5f, 1});
  Advance(world, 0.05);
  EXPECT_TRUE(tailShape.OverlapPoint({0, 1.5f}));
  EXPECT_FALSE(tailShape.OverlapPoint({0, 3.9f}));
}

TEST(Physics2D, TurningAChildShapeInPlaceKeepsItsContact) {
  World world;
  GameObject& ball = Ball(world, "ball", {0, 0}, 0.3f);
  auto& rec = ball.AddComponent<Recorder>();
  GameObject& fish = world.CreateGameObject("fish");
  fish.AddComponent<Rigidbody2D>().bodyType = RigidbodyType2D::Kinematic;
  GameObject& part = world.CreateGameObject("part", &fish.transform());
  auto& box = part.AddComponent<BoxCollider2D>();
  box.SetSize({2, 0.5f});
  box.SetTrigger(true);
  for (int i = 0; i < 30; ++i) {
    part.transform().SetLocalEulerAngles({0, 0, static_cast<float>(i * 3)});
    world.Tick(kFrame);
  }
  EXPECT_EQ(rec.log, (std::vector<std::string>{"tenter part"}));
}

TEST(Physics2D, TemplatesNameTheComponentsAndFields) {
  World world;
  RegisterPhysics2DComponents(world.components());
  world.templates().AddFromText(R"({"name": "Bullet", "layer": "Bullet", "components": [
      {"type": "Rigidbody2D", "fields": {"bodyType": "Dynamic", "gravityScale": 0, "freezeRotation": true,
                                         "collisionDetection": "Continuous"}},
      {"type": "CircleCollider2D", "fields": {"radius": 0.2, "bounciness": 1, "friction": 0}}]})");
  GameObject& bullet = world.Instantiate("Bullet");
  auto* rb = bullet.GetComponent<Rigidbody2D>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->collisionDetection, CollisionDetectionMode2D::Continuous);
  EXPECT_FLOAT_EQ(bullet.GetComponent<CircleCollider2D>()->radius(), 0.2f);
  EXPECT_FLOAT_EQ(bullet.GetComponent<CircleCollider2D>()->bounciness(), 1.0f);

  world.templates().AddFromText(R"({"name": "Bad", "components": [
      {"type": "Rigidbody2D", "fields": {"bodyType": "Floating"}}]})");
  try {
    world.Instantiate("Bad");
    FAIL() << "a bad body type must be refused";
  } catch (const TemplateError& e) {
    EXPECT_NE(std::string(e.what()).find("valid: Dynamic, Kinematic, Static"), std::string::npos)
        << e.what();
  }
}

TEST(Physics2D, PooledObjectsKeepTheirBodies) {
  World world;
  GameObject& ball = Ball(world, "ball", {0, 0});
  auto& physics = Physics2DWorld::Of(world);
  int bodies = physics.bodyCount();
  auto* rb = ball.GetComponent<Rigidbody2D>();
  for (int i = 0; i < 10; ++i) {
    ball.SetActive(false);
    rb->SetVelocity({1, 0});  // kept while inactive, applied when active again
    rb->SetPosition({0, static_cast<float>(i)});
    ball.SetActive(true);
    world.Tick(kFrame);
  }
  EXPECT_EQ(physics.bodyCount(), bodies);
  EXPECT_FLOAT_EQ(rb->velocity().x, 1);
  EXPECT_NEAR(ball.transform().position().y, 9, 1e-4);
}

}  // namespace
}  // namespace gh
