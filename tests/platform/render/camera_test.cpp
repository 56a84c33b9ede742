// Cameras: projection matrices in the OpenGL form and the conversions
// between world, viewport and screen points, for perspective, orthographic
// and set-from-outside matrices.
#include "platform/render/camera.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/engine/world.h"

namespace gh::camera_test {
namespace {

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraTest : public testing::Test {
 protected:
  CameraTest() {
    world.application().screen = {1920, 1080, 320};
    camera = &world.CreateGameObject("Main Camera").AddComponent<Camera>();
  }
  World world;
  Camera* camera;
};

TEST_F(CameraTest, PerspectiveMatrixIsTheOpenGlFormWithTheScreenAspect) {
  EXPECT_FLOAT_EQ(camera->aspect(), 1920.0f / 1080.0f);
  const Mat4 p = camera->projectionMatrix();
  const float f = 1.0f / std::tan(30.0f * math::kDeg2Rad), n = 0.3f, far = 1000.0f;
  EXPECT_FLOAT_EQ(p[1][1], f);
  EXPECT_FLOAT_EQ(p[0][0], f / (1920.0f / 1080.0f));
  EXPECT_FLOAT_EQ(p[2][2], -(far + n) / (far - n));
  EXPECT_FLOAT_EQ(p[3][2], -2 * far * n / (far - n));
  EXPECT_FLOAT_EQ(p[2][3], -1);
  EXPECT_FLOAT_EQ(p[3][3], 0);

  // Near plane to clip z -1, far plane to 1.
  const Mat4 vp = p * camera->worldToCameraMatrix();
  Vec4 nearClip = vp * Vec4(0, 0, n, 1), farClip = vp * Vec4(0, 0, far, 1);
  EXPECT_NEAR(nearClip.z / nearClip.w, -1, 1e-5);
  EXPECT_NEAR(farClip.z / farClip.w, 1, 1e-4);

  camera->SetAspect(2);
  EXPECT_FLOAT_EQ(camera->projectionMatrix()[0][0], f / 2);
  camera->ResetAspect();
  world.application().screen = {1000, 500, 320};
  EXPECT_FLOAT_EQ(camera->aspect(), 2);
}

TEST_F(CameraTest, OrthographicMatrixMapsTheBoxToClipSpace) {
  camera->orthographic = true;
  camera->orthographicSize = 20;
  camera->nearClipPlane = 5;
  camera->farClipPlane = 1000;
  const float a = camera->aspect();
  const Mat4 p = camera->projectionMatrix();
  EXPECT_FLOAT_EQ(p[0][0], 1 / (20 * a));
  EXPECT_FLOAT_EQ(p[1][1], 1.0f / 20);
  EXPECT_FLOAT_EQ(p[2][2], -2.0f / 995);
  EXPECT_FLOAT_EQ(p[3][2], -1005.0f / 995);
  EXPECT_FLOAT_EQ(p[3][3], 1);
  // The box's top-right corner is the screen's top-right pixel, at any depth.
  ExpectNear(camera->WorldToScreenPoint({20 * a, 20, 50}), {1920, 1080, 50});
  ExpectNear(camera->ScreenToWorldPoint({0, 0, 7}), {-20 * a, -20, 7});
}

TEST_F(CameraTest, ScreenPointsArePixelsFromTheBottomLeftWithDepthInWorldUnits) {
  camera->transform().SetPosition({1, 2, -10});
  ExpectNear(camera->WorldToScreenPoint({1, 2, 0}), {960, 540, 10});
  // The top edge of a 60 degree view at depth 10 is 10 * tan(30) above the axis.
  const float top = 10 * std::tan(30 * math::kDeg2Rad);
  ExpectNear(camera->WorldToScreenPoint({1, 2 + top, 0}), {960, 1080, 10});
  ExpectNear(camera->WorldToViewportPoint({1, 2 - top, 0}), {0.5f, 0, 10});
  // Behind the camera the depth is negative.
  EXPECT_LT(camera->WorldToScreenPoint({1, 2, -20}).z, 0);
}

TEST_F(CameraTest, ConversionsFollowTheCameraPose) {
  // Turned to look along +x from above the table, tilted down 30 degrees.
  camera->transform().SetPosition({0, 5, 0});
  camera->transform().SetRotation(math::Euler(30, 90, 0));
  const Vec3 ahead = Vec3(0, 5, 0) + camera->transform().forward() * 12.0f;
  ExpectNear(camera->WorldToScreenPoint(ahead), {960, 540, 12});
  // x on the screen grows toward the camera's right.
  EXPECT_GT(camera->WorldToScreenPoint(ahead + camera->transform().right()).x, 960);
}

TEST_F(CameraTest, ScreenAndWorldRoundTripForEveryKindOfProjection) {
  camera->transform().SetPosition({3, 20, -15});
  camera->transform().SetRotation(math::Euler(50, -20, 0));
  auto roundTrip = [&] {
    for (Vec3 screen :
         {Vec3(0, 0, 5), Vec3(1920, 1080, 30), Vec3(200, 900, 12.5f), Vec3(960, 540, 100)}) {
      SCOPED_TRACE(testing::Message() << screen.x << "," << screen.y << "," << screen.z);
      Vec3 world = camera->ScreenToWorldPoint(screen);
      ExpectNear(camera->WorldToScreenPoint(world), screen, 2e-2f);
      // The ray through the screen point passes the world point.
      Ray ray = camera->ScreenPointToRay(screen);
      Vec3 toPoint = world - ray.origin;
      EXPECT_NEAR(glm::length(glm::cross(ray.direction, toPoint)) / glm::length(toPoint), 0, 1e-4);
      EXPECT_GT(glm::dot(ray.direction, toPoint), 0);
    }
  };
  roundTrip();
  camera->orthographic = true;
  roundTrip();
  // A matrix half way between the two, as a projection blend leaves it.
  camera->orthographic = false;
  Mat4 perspective = camera->ComputedProjectionMatrix();
  camera->orthographic = true;
  Mat4 ortho = camera->ComputedProjectionMatrix();
  Mat4 half;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) half[c][r] = (perspective[c][r] + ortho[c][r]) / 2;
  camera->SetProjectionMatrix(half);
  EXPECT_TRUE(camera->hasCustomProjection());
  EXPECT_EQ(camera->projectionMatrix(), half);
  roundTrip();
  camera->ResetProjectionMatrix();
  EXPECT_EQ(camera->projectionMatrix(), ortho);
}

TEST_F(CameraTest, RayStartsOnTheNearPlane) {
  camera->transform().SetPosition({0, 0, -10});
  Ray ray = camera->ScreenPointToRay({960, 540, 0});
  ExpectNear(ray.origin, {0, 0, -9.7f});
  ExpectNear(ray.direction, {0, 0, 1});
}

TEST_F(CameraTest, ViewportRectPlacesTheCameraOnPartOfTheScreen) {
  camera->rect = {0.5f, 0, 0.5f, 0.5f};
  EXPECT_EQ(camera->pixelRect(), Vec4(960, 0, 960, 540));
  EXPECT_FLOAT_EQ(camera->aspect(), 960.0f / 540.0f);
  camera->transform().SetPosition({0, 0, -10});
  ExpectNear(camera->WorldToScreenPoint({0, 0, 0}), {1440, 270, 10});
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::Main(world), nullptr);
  camera->gameObject().SetTag("MainCamera");
  EXPECT_EQ(Camera::Main(world), camera);
  camera->SetEnabled(false);
  EXPECT_EQ(Camera::Main(world), nullptr);
}

}  // namespace
}  // namespace gh::camera_test
