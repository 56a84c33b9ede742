// The billiards camera: the clamps of the script operations, the view rigs,
// the blended projection (including a switch during a running blend) and
// the per-frame moves.
#include "billiards/billiards_camera.h"

#include <gtest/gtest.h>

#include "billiards/billiards_constants.h"
#include "platform/engine/world.h"
#include "platform/render/camera.h"
#include "platform/render/render_settings.h"

namespace Game::Billiards {
namespace {

using gh::Mat4;
using gh::Vec3;

// Compares one component at a time, so a failure names the axis that is off.
void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Indexes column first, then row, and prints both on failure, because a bare number would not tell
// which of the 16 elements differs.
void ExpectNear(const Mat4& a, const Mat4& b, float tolerance = 1e-5f) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "element " << c << "," << r;
}

// The camera object needs a behaviour to belong to. An empty one is enough here, so these tests
// run without a game controller.
struct Owner : gh::Behaviour {};

// Builds the rigs and the camera by hand instead of from a template, and calls the per-frame
// methods itself. The camera logic can then be checked with no table, balls or scripts.
class BilliardsCameraTest : public ::testing::Test {
 protected:
  BilliardsCameraTest() {
    world.application().screen = {1920, 1080, 320};
    owner = &world.CreateGameObject("Game").AddComponent<Owner>();
    camera = std::make_unique<BilliardsCamera>(*owner);
    auto rig = [&](const char* name) { return &world.CreateGameObject(name).transform(); };
    camera->cameraTopParent = rig("Top");
    camera->cameraNormalParent = rig("Normal");
    camera->cameraOpponentParent = rig("Opponent");
    camera->cameraFreeViewParent = rig("Free");
    gh::GameObject& object = world.CreateGameObject("Main Camera");
    // Not at the origin, so the local position of zero expected after Start cannot be a leftover
    // of the setup.
    object.transform().SetPosition({0, 30, -30});
    camera->gameCamera = &object.AddComponent<gh::Camera>();
    camera->cameraObjTransform = &object.transform();
  }
  // The matrices are set up before the switch, because the switch starts a blend between them. It
  // calls CameraSwitchViewType directly: SetCameraViewType does nothing for a view that is already
  // current.
  void Start(GameCameraViewType type) {
    camera->cameraViewType = type;
    camera->CameraMatrixInit();
    camera->CameraSwitchViewType(type, true);
  }
  // The tick comes first: it sets deltaTime and advances the running blend. The camera's own
  // updates then use that same frame time, with the rigs turned before the camera is moved.
  void Frames(int n, bool followCueBall = true, Vec3 cueBall = Vec3(0), Vec3 onHit = Vec3(0)) {
    for (int i = 0; i < n; ++i) {
      world.Tick(1.0 / 60);
      const float dt = world.time().deltaTime;
      camera->UpdateRigRotation(dt);
      camera->UpdateFreeViewPosition();
      camera->UpdateViewMoves(dt, followCueBall, cueBall, onHit);
    }
  }
  Mat4 Projection() const { return camera->gameCamera->projectionMatrix(); }

  gh::World world;
  Owner* owner;
  std::unique_ptr<BilliardsCamera> camera;
};

// The pitch is held to 10..70 and the distance to 10..45. Each setter returns the value it stored,
// so a script sees the clamped result.
TEST_F(BilliardsCameraTest, ScriptValuesAreClamped) {
  EXPECT_FLOAT_EQ(camera->SetCameraRotateX(80), 70);
  EXPECT_FLOAT_EQ(camera->SetCameraRotateX(-5), 10);
  EXPECT_FLOAT_EQ(camera->SetCameraRotateX(33), 33);
  EXPECT_FLOAT_EQ(camera->camParentRotateTargetX, 33);
  EXPECT_FLOAT_EQ(camera->SetCameraDistance(5), 10);
  EXPECT_FLOAT_EQ(camera->SetCameraDistance(50), 45);
  EXPECT_FLOAT_EQ(camera->SetCameraDistance(20), 20);
  EXPECT_FLOAT_EQ(camera->camDistance, 20);
}

TEST_F(BilliardsCameraTest, YawFromScriptsOnlyInNormalOrFreeViewWhileBallsMove) {
  struct Case {
    GameCameraViewType view;
    bool moving;
    float expected;
  };
  for (Case c :
       {Case{GameCameraViewType::Normal, false, 0}, Case{GameCameraViewType::Normal, true, 45},
        Case{GameCameraViewType::Free, true, 45}, Case{GameCameraViewType::Top, true, 0},
        Case{GameCameraViewType::Opponent, true, 0}}) {
    // Reset for each case. Otherwise a refused call would still show the 45 that the case before
    // it had accepted.
    camera->camParentRotateTargetY = 0;
    // Written straight to the field, so no switch or blend runs; the gate looks at just the view
    // and the moving flag.
    camera->cameraViewType = c.view;
    camera->SetCameraRotateY(45, c.moving);
    EXPECT_EQ(camera->camParentRotateTargetY, c.expected)
        << static_cast<int>(c.view) << " " << c.moving;
  }
}

TEST_F(BilliardsCameraTest, MatricesAtStartAndTheTopViewBlendsToOrthographic) {
  // Taken before Start, to show that the matrix kept as the perspective one is the camera's own at
  // that moment.
  const Mat4 perspective = Projection();
  Start(GameCameraViewType::Normal);
  ExpectNear(camera->perspective, perspective);
  EXPECT_FLOAT_EQ(camera->orthoAspect, 1920.0f / 1080.0f);
  // A half height of 20 units, widened by the aspect: 20 * 1.7778 = 35.56, so the element is about
  // 0.0281. The depth element, -2 / 995, means that far minus near is 995.
  EXPECT_FLOAT_EQ(camera->ortho[0][0], 1 / (20 * camera->orthoAspect));
  EXPECT_FLOAT_EQ(camera->ortho[1][1], 1.0f / 20);
  EXPECT_FLOAT_EQ(camera->ortho[2][2], -2.0f / 995);
  EXPECT_EQ(camera->cameraObjTransform->parent(), camera->cameraNormalParent);
  EXPECT_EQ(camera->cameraObjTransform->localPosition(), Vec3(0));
  EXPECT_EQ(gh::RenderSettings::Of(world).ambientEquatorColor,
            BilliardsConstants::CamNormalAmbientColor);

  // View type, parent and ambient colour change at once; the projection alone takes time.
  camera->SetCameraViewType(GameCameraViewType::Top);
  EXPECT_EQ(camera->cameraViewType, GameCameraViewType::Top);
  EXPECT_EQ(camera->cameraObjTransform->parent(), camera->cameraTopParent);
  EXPECT_EQ(gh::RenderSettings::Of(world).ambientEquatorColor,
            BilliardsConstants::CamTopAmbientColor);
  Frames(15);  // a quarter second: half way
  ExpectNear(Projection(), BilliardsCamera::MatrixLerp(perspective, camera->ortho, 0.5f), 1e-4f);
  // 35 frames are 0.58 s, past the half second of this blend. The comparison is exact because the
  // blend must end on the target matrix itself, not close to it.
  Frames(20);
  EXPECT_EQ(Projection(), camera->ortho);
}

TEST_F(BilliardsCameraTest, ASwitchDuringABlendStartsFromThePartlyBlendedMatrix) {
  Start(GameCameraViewType::Normal);
  camera->SetCameraViewType(GameCameraViewType::Top);
  // 0.2 s of a 0.5 s blend, so the matrix is neither end; the two checks below make sure of that.
  Frames(12);
  const Mat4 partly = Projection();
  EXPECT_NE(partly, camera->perspective);
  EXPECT_NE(partly, camera->ortho);

  camera->SetCameraViewType(GameCameraViewType::Normal);
  // The new blend's first frame is t = 0: the matrix it starts from.
  EXPECT_EQ(Projection(), partly);
  Frames(60);  // one of five seconds
  ExpectNear(Projection(), BilliardsCamera::MatrixLerp(partly, camera->perspective, 1.0f / 5),
             1e-3f);
  // 310 frames in all, 5.17 s, just past the five seconds of the blend back.
  Frames(250);
  EXPECT_EQ(Projection(), camera->perspective);
}

TEST_F(BilliardsCameraTest, SettingTheCurrentViewNeitherReparentsNorBlends) {
  Start(GameCameraViewType::Normal);
  // 400 frames are 6.7 s, longer than the five-second blend that Start sets off.
  Frames(400);  // the start blend is over
  const gh::RoutineHandle blend = camera->camBlendRoutine;
  // Detached on purpose: a switch that did any work would attach the camera to its rig again.
  camera->cameraObjTransform->SetParent(nullptr);
  camera->SetCameraViewType(GameCameraViewType::Normal);
  EXPECT_EQ(camera->cameraObjTransform->parent(), nullptr);
  // The same handle and no running routine together show that no new blend was started, not even
  // one that has already ended.
  EXPECT_EQ(camera->camBlendRoutine, blend);
  EXPECT_EQ(world.routines().Count(), 0u);
}

TEST_F(BilliardsCameraTest, RigsTurnTowardPitchAndYawAndTheCameraEasesIntoPlace) {
  Start(GameCameraViewType::Normal);
  // Writing the field goes round the clamp in SetCameraRotateX, so the per-frame update has to
  // hold the value to 70 itself.
  camera->camParentRotateTargetX = 90;  // stored clamped on the next frame
  camera->camParentRotateTargetY = 45;
  Frames(180, true, {2, 0, -5});
  EXPECT_FLOAT_EQ(camera->camParentRotateTargetX, 70);
  EXPECT_NEAR(camera->camParentRotateValueX, 70, 1e-2);
  EXPECT_NEAR(camera->camParentRotateValueY, 45, 1e-2);
  // The normal and the free rig both get this rotation, although the normal view is the one shown.
  // With the pitch at 70, the camera's local z comes to 70 / -2.4 - 10 = -39.17.
  const gh::Quat rotation =
      gh::math::Euler(camera->camParentRotateValueX, camera->camParentRotateValueY, 0);
  EXPECT_NEAR(gh::math::Angle(camera->cameraNormalParent->rotation(), rotation), 0, 1e-2);
  EXPECT_NEAR(gh::math::Angle(camera->cameraFreeViewParent->rotation(), rotation), 0, 1e-2);
  // Normal view: behind and above the cue ball, the rig on the cue ball.
  ExpectNear(camera->cameraObjTransform->localPosition(), {0, 2, 70 / -2.4f - 10}, 1e-2f);
  ExpectNear(camera->cameraNormalParent->position(), {2, 0, -5}, 1e-2f);
  // While balls move the rig goes to where the cue ball was struck.
  Frames(120, false, {9, 0, 9}, {1, 0, 1});
  // The cue ball is passed as (9, 0, 9), far from the strike point, so ending at (1, 0, 1) proves
  // which of the two was followed.
  ExpectNear(camera->cameraNormalParent->position(), {1, 0, 1}, 1e-2f);
  // The free rig's z follows the yaw: ping-pong(45, 180) = 45 gives (45 - 90) / 4.5.
  EXPECT_NEAR(camera->cameraFreeViewParent->position().z, -10, 1e-2);

  camera->SetCameraViewType(GameCameraViewType::Free);
  camera->SetCameraDistance(20);
  Frames(180);
  ExpectNear(camera->cameraObjTransform->localPosition(), {0, 2, -20}, 1e-2f);
  camera->SetCameraViewType(GameCameraViewType::Top);
  // Tilted by hand, because the top view has to ease the local rotation back to identity as well
  // as the position to zero.
  camera->cameraObjTransform->SetLocalEulerAngles({10, 20, 0});
  Frames(180);
  ExpectNear(camera->cameraObjTransform->localPosition(), {0, 0, 0}, 1e-2f);
  EXPECT_NEAR(gh::math::Angle(camera->cameraObjTransform->localRotation(), gh::math::kIdentity), 0,
              1e-2);
}

}  // namespace
}  // namespace Game::Billiards
