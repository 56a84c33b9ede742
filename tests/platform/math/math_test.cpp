/*
 * Pins down the direction and order of rotations and the wrapping rules of the scalar helpers.
 * Rotations are mostly compared by where they send a vector, since different angle triples, and a
 * quaternion and its negative, can describe the same turn. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include "platform/math/math.h"

namespace gh {
namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps) << "x";
  EXPECT_NEAR(a.y, b.y, eps) << "y";
  EXPECT_NEAR(a.z, b.z, eps) << "z";
}

TEST(MathConventions, PositiveRotationsTurnAxesTheEngineWay) {
  ExpectNear(math::Euler(0, 0, 90) * math::kUp, {-1, 0, 0});       // z: up toward -x
  ExpectNear(math::Euler(0, 90, 0) * math::kForward, {1, 0, 0});   // y: forward toward +x
  ExpectNear(math::Euler(90, 0, 0) * math::kForward, {0, -1, 0});  // x: forward tilts down
}

TEST(MathConventions, EulerComposesZThenXThenY) {
  Vec3 e{30, 45, 60};
  // The rightmost factor acts first: 60 degrees about z, then 30 about x, then 45 about y.
  Quat expected = math::AngleAxis(45, math::kUp) * math::AngleAxis(30, math::kRight) * math::AngleAxis(60, math::kForward);
  Vec3 v{0.3f, -0.2f, 0.9f};
  ExpectNear(math::Euler(e) * v, expected * v);
}

TEST(MathConventions, EulerAnglesRoundTrip) {
  // Includes an x angle of 89.5, close to 90, where the y and z turns become hard to tell apart.
  const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 10, 200}, {80, 270, 45}, {0, 180, 0}, {89.5f, 10, 0}};
  for (const Vec3& e : cases) {
    Vec3 back = math::EulerAngles(math::Euler(e));
    Vec3 v{0.1f, 0.7f, -0.4f};
    // `back` may differ from `e` and still be the same rotation, so the turned vectors are
    // compared, with a wider tolerance.
    ExpectNear(math::Euler(back) * v, math::Euler(e) * v, 2e-3f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
  }
}

TEST(MathConventions, LookRotation) {
  ExpectNear(math::LookRotation({1, 0, 0}) * math::kForward, {1, 0, 0});
  ExpectNear(math::LookRotation({1, 0, 0}) * math::kUp, {0, 1, 0});
  // The direction need not have unit length.
  ExpectNear(math::LookRotation({0, 0, 5}, {0, 1, 0}) * math::kRight, {1, 0, 0});
  // A zero direction has no heading and gives the identity.
  Quat identity = math::LookRotation({0, 0, 0});
  EXPECT_FLOAT_EQ(identity.w, 1.0f);
  // Forward parallel to up still gives a valid rotation that faces forward.
  ExpectNear(math::LookRotation({0, 1, 0}) * math::kForward, {0, 1, 0});
}

TEST(MathConventions, SignedAnglesAreCounterClockwisePositive) {
  EXPECT_NEAR(math::SignedAngle(Vec2{1, 0}, Vec2{0, 1}), 90.0f, 1e-4f);
  EXPECT_NEAR(math::SignedAngle(Vec2{1, 0}, Vec2{0, -1}), -90.0f, 1e-4f);
  // A half turn may come out with either sign.
  EXPECT_NEAR(std::fabs(math::SignedAngle(Vec2{1, 0}, Vec2{-1, 0})), 180.0f, 1e-3f);
  EXPECT_NEAR(math::SignedAngle(Vec3{0, 0, 1}, Vec3{1, 0, 0}, math::kUp), 90.0f, 1e-4f);
}

TEST(MathScalars, RepeatPingPongDeltaAngle) {
  EXPECT_FLOAT_EQ(math::Repeat(370, 360), 10);
  // Negative input wraps upward: -10 + 360 = 350.
  EXPECT_FLOAT_EQ(math::Repeat(-10, 360), 350);
  EXPECT_FLOAT_EQ(math::PingPong(3, 2), 1);
  // One full swing is 4 long, so 5 is 1 into the next rise; 3 is 1 past the peak and falls back to
  // 1.
  EXPECT_FLOAT_EQ(math::PingPong(5, 2), 1);
  EXPECT_FLOAT_EQ(math::DeltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(math::DeltaAngle(10, 350), -20);
  // The factor 2 is clamped to 1.
  EXPECT_FLOAT_EQ(math::Lerp(0, 10, 2), 10);
  EXPECT_FLOAT_EQ(math::InverseLerp(2, 4, 3), 0.5f);
}

}  // namespace
}  // namespace gh
