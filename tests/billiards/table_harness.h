#pragma once
// A table with the least of a game controller around it, for tests and
// benchmarks: it steps the physics world itself while balls move, runs the
// balls' per-step routine after each step, replays key frames per frame,
// steers fake-potted balls, takes potted balls off the table, launches the
// break balls and finds when every ball stands. It writes down every report.
#include <filesystem>
#include <string>
#include <vector>

#include "billiards/ball_base.h"
#include "billiards/billiards_balls.h"
#include "billiards/billiards_controller.h"
#include "billiards/billiards_table_components.h"
#include "billiards/cue_ball.h"
#include "billiards/object_ball.h"
#include "billiards/packet_force.h"
#include "platform/audio/audio_components.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/world.h"
#include "platform/physics3d/physics_components.h"
#include "platform/physics3d/physics_world.h"
#include "platform/physics3d/rigidbody.h"
#include "platform/render/render_components.h"

namespace Game::Billiards::testing {

inline std::filesystem::path SamplePatch() {
#ifdef GAMEHOST_SOURCE_DIR
  return std::filesystem::path(GAMEHOST_SOURCE_DIR) / "examples/patch";
#else  // benchmarks: this header sits in <source>/tests/billiards
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
         "examples/patch";
#endif
}

class TableHarness : public gh::Behaviour, public IBilliardsController {
 public:
  BilliardsBalls* balls = nullptr;
  PacketsManager* packets = nullptr;
  bool enablePhysics = true;
  bool applySpinX = false;
  bool isBallsStanding = true;

  std::vector<int> potted, railHits, firstTouches, fakePotCalls;
  std::vector<gh::Vec3> breakVelocities;
  int allStandReports = 0;
  int missingPocketWarnings = 0;

  void Awake() override {
    world().SetService<IBilliardsController>(this);
    gh::PhysicsWorld::Of(world()).SetAutoSimulation(false);
  }
  void OnDestroy() override {
    if (IBilliardsController::Of(world()) == this)
      world().SetService<IBilliardsController>(nullptr);
  }

  // The strike as the controller runs it: aim while standing, then shoot.
  bool Shoot(float aim, float power, CueState state = CueState::Normal) {
    gh::Vec3 forward, rebound, target;
    gh::RaycastHit hit;
    bool aimed = balls->cueBall->SetAim(aim, forward, hit, rebound, target);
    isBallsStanding = false;
    balls->ResetMoveState(enablePhysics);
    balls->cueBall->CueHit(power, state);
    return aimed;
  }

  void FixedUpdate() override {
    if (isBallsStanding) return;
    gh::PhysicsWorld::Of(world()).Step(world().time().fixedDeltaTime);
    balls->FixedUpdatePhysics();
  }
  void Update() override {
    if (!isBallsStanding && !enablePhysics) balls->UpdateState(world().time().deltaTime);
  }

  void OnBallStand(BallBase&) override { StartRoutine(CheckAllBallsStand()); }
  void OnFakePotted(BallBase& ball, int packetId) override {
    fakePotCalls.push_back(packetId);
    gh::Transform* pocket = packets ? packets->FindPacket(packetId) : nullptr;
    if (!pocket) {
      ++missingPocketWarnings;
      return;
    }
    gh::Vec3 r = pocket->position() - ball.thisTransform->position();
    gh::Vec3 d = gh::math::Normalized(r);
    gh::Rigidbody& body = *ball.thisRigidbody;
    if (glm::dot(r, r) < 0.01f) {
      body.AddForce(d * 100.0f);
      return;
    }
    float c = glm::dot(d, gh::math::Normalized(body.velocity()));
    if (c <= 0.95f) body.AddForce(d * (1 - c) * 100.0f);
  }
  void OnBallPot(BallBase& ball) override {
    potted.push_back(ball.BallId());
    ball.OnPot();
  }
  void OnShotFirstTouchBall(BallBase& ball) override { firstTouches.push_back(ball.BallId()); }
  void OnRailHitBall(BallBase& ball) override { railHits.push_back(ball.BallId()); }
  void OnBreakOffHitBalls(const gh::Vec3& velocity) override {
    breakVelocities.push_back(velocity);
    balls->cueBall->DelayRebound();
    for (gh::Rigidbody* body : balls->breakForceBalls)
      if (body && body->gameObject().activeSelf()) body->SetVelocity(velocity);
  }
  bool ApplySpinX() const override { return applySpinX; }

 private:
  gh::Routine CheckAllBallsStand() {
    co_await gh::NextFrame{};
    if (isBallsStanding || !balls->cueBall->BallIsStanding()) co_return;
    for (ObjectBall* ball : balls->SelectAllActiveBalls())
      if (!ball->BallIsStanding()) co_return;
    isBallsStanding = true;
    ++allStandReports;
  }
};

// Registers what the table template names and loads the sample patch's templates.
inline void PrepareWorld(gh::World& world) {
  gh::RegisterRenderComponents(world.components());
  gh::RegisterAudioComponents(world.components());
  gh::RegisterPhysicsComponents(world.components());
  RegisterBilliardsTableComponents(world.components());
  gh::AudioSystem::Of(world).SetClipRoot(SamplePatch());
  world.templates().LoadFile(SamplePatch() / "templates/billiards_table.json");
}

// The standard table with a harness on its root.
inline TableHarness& MakeStandardTable(gh::World& world) {
  PrepareWorld(world);
  gh::GameObject& table = world.Instantiate("BilliardsTable");
  auto& harness = table.AddComponent<TableHarness>();
  harness.balls = table.transform().Find("Balls")->gameObject().GetComponent<BilliardsBalls>();
  harness.packets = table.transform().Find("Pockets")->gameObject().GetComponent<PacketsManager>();
  return harness;
}

}  // namespace Game::Billiards::testing
