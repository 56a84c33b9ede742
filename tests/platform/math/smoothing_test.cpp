// Critically damped smoothing: reaches the target in about the smooth time,
// never overshoots, takes the short way round for angles and depends on
// nothing but its arguments.
#include "platform/math/smoothing.h"

#include <gtest/gtest.h>

namespace gh::math {
namespace {

TEST(SmoothDamp, ApproachesWithoutOvershootAndSettles) {
  float value = 0, velocity = 0, previous = 0;
  for (int i = 0; i < 60; ++i) {
    value = SmoothDamp(value, 10, velocity, 0.3f, 1 / 60.0f);
    EXPECT_GE(value, previous);
    EXPECT_LE(value, 10);
    previous = value;
  }
  // After one second (over three smooth times) it is nearly there.
  EXPECT_NEAR(value, 10, 0.25f);
  for (int i = 0; i < 600; ++i) value = SmoothDamp(value, 10, velocity, 0.3f, 1 / 60.0f);
  EXPECT_NEAR(value, 10, 1e-4);
  EXPECT_NEAR(velocity, 0, 1e-3);
}

TEST(SmoothDamp, MatchesTheClosedFormOfOneStep) {
  // One step from rest: omega = 2 / 0.5 = 4, x = 0.4.
  float velocity = 0;
  float value = SmoothDamp(0, 1, velocity, 0.5f, 0.1f);
  const float x = 0.4f, decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = -1, temp = 4 * change * 0.1f;
  EXPECT_FLOAT_EQ(value, 1 + (change + temp) * decay);
  EXPECT_FLOAT_EQ(velocity, (0 - 4 * temp) * decay);
}

TEST(SmoothDamp, MaxSpeedBoundsTheMove) {
  float velocity = 0, value = 0;
  for (int i = 0; i < 10; ++i) value = SmoothDamp(value, 100, velocity, 0.1f, 0.1f, 5);
  EXPECT_LE(value, 5.0f + 1e-3f);
}

TEST(SmoothDamp, AVelocityTowardAndPastTheTargetStopsThere) {
  float velocity = 1000;
  EXPECT_FLOAT_EQ(SmoothDamp(9.9f, 10, velocity, 0.3f, 0.1f), 10);
  EXPECT_EQ(velocity, 0);
}

TEST(SmoothDampAngle, TakesTheShortWayRound) {
  float velocity = 0, angle = 350;
  angle = SmoothDampAngle(angle, 10, velocity, 0.05f, 1 / 60.0f);
  EXPECT_GT(angle, 350);  // heading up through 360, not down through 180
  for (int i = 0; i < 120; ++i) angle = SmoothDampAngle(angle, 10, velocity, 0.05f, 1 / 60.0f);
  EXPECT_NEAR(angle, 370, 1e-3);
  EXPECT_NEAR(DeltaAngle(angle, 10), 0, 1e-3);
}

TEST(SmoothDampVector, MovesAlongTheLineAndNeverPassesTheTarget) {
  Vec3 velocity(0), position(0);
  const Vec3 target(3, 0, 4);
  for (int i = 0; i < 200; ++i) {
    position = SmoothDamp(position, target, velocity, 0.3f, 1 / 60.0f);
    EXPECT_NEAR(glm::length(glm::cross(position, target)), 0, 1e-4);
    EXPECT_LE(glm::length(position), 5 + 1e-4f);
  }
  EXPECT_NEAR(glm::length(position - target), 0, 1e-3);

  velocity = Vec3(0);
  Vec3 angles = SmoothDampAngles({350, 0, 10}, {0, 0, 0}, velocity, 0.2f, 1 / 60.0f);
  EXPECT_GT(angles.x, 350);
  EXPECT_LT(angles.z, 10);
}

}  // namespace
}  // namespace gh::math
