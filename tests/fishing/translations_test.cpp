// Placement on a path segment: the curve formulas, the headings, the depth
// scale and depth remap of curves with depth.
#include <gtest/gtest.h>

#include <array>

#include "fishing/paths/translations.h"
#include "platform/engine/world.h"
#include "platform/log/logger.h"

namespace Game::Transilations {
namespace {

using gh::Vec3;

// The control point comes last in the argument list, after the end. At the half the weights are
// 0.25, 0.5 and 0.25, which gives (5, 5, 2) here; the tangents at the ends point along the lines
// to and from the control point.
TEST(Translations, CurveFormulas) {
  Vec3 s(0, 0, 0), e(10, 0, 4), c(5, 10, 2);
  EXPECT_EQ(BezierPoint(s, e, c, 0), s);
  EXPECT_EQ(BezierPoint(s, e, c, 1), e);
  EXPECT_EQ(BezierPoint(s, e, c, 0.5f), 0.25f * s + 0.5f * c + 0.25f * e);
  EXPECT_EQ(BezierTangent(s, e, c, 0), 2.0f * (c - s));
  EXPECT_EQ(BezierTangent(s, e, c, 1), 2.0f * (e - c));
}

TEST(Translations, LinearGoesStraightAndTurnsAboutZOnly) {
  gh::World world;
  gh::Transform& t = world.CreateGameObject("fish").transform();
  // The odd depth and the tilt about x are there to be kept: the translation may change x, y and
  // the turn about z, but not these.
  t.SetPosition({0, 0, 123});
  t.SetEulerAngles({45, 0, 0});
  LinearTranslation linear;
  std::array<Vec3, 3> points{Vec3(0, 0, 0), Vec3(-10, 0, 0),
                             Vec3(99, 99, 99)};  // the control point is ignored
  linear.Translate(t, 0, points);
  EXPECT_NEAR(t.position().x, 0, 1e-5);
  EXPECT_FLOAT_EQ(t.position().z, 123);  // depth is the fish's own
  Vec3 e = t.eulerAngles();
  EXPECT_NEAR(e.x, 45, 1e-3);
  EXPECT_NEAR(e.z, 90, 1e-3);  // heading of (-1, 0) from up, counter-clockwise
  linear.Translate(t, 0.25f, points);
  EXPECT_NEAR(t.position().x, -2.5f, 1e-5);

  // Two points are enough for a line. Start and end coincide, so there is no direction to follow
  // and the turn falls back to 0.
  std::array<Vec3, 2> still{Vec3(3, 3, 0), Vec3(3, 3, 0)};
  linear.Translate(t, 0.5f, still);
  EXPECT_NEAR(t.eulerAngles().z, 0, 1e-3);  // the zero vector's heading
}

TEST(Translations, FlatCurveFollowsTheTangent) {
  gh::World world;
  gh::Transform& t = world.CreateGameObject("fish").transform();
  Bezier1Translation curve;
  std::array<Vec3, 3> points{Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(5, 5, 0)};
  // Halfway the tangent is end minus start, (10, 0), so the fish faces right although the curve
  // bulges upwards. The height is half of the control point's 5.
  curve.Translate(t, 0.5f, points);
  EXPECT_NEAR(t.position().x, 5, 1e-5);
  EXPECT_NEAR(t.position().y, 2.5f, 1e-5);
  EXPECT_NEAR(t.eulerAngles().z, 270, 1e-3);  // heading right: -90, as an Euler angle 270
}

TEST(Translations, TooFewPointsLogAndLeaveTheFishAlone) {
  gh::World world;
  gh::Transform& t = world.CreateGameObject("fish").transform();
  t.SetPosition({1, 2, 3});
  gh::LogCapture logs;
  std::array<Vec3, 2> two{Vec3(0), Vec3(1)};
  std::array<Vec3, 1> one{Vec3(0)};
  Bezier1Translation().Translate(t, 0.5f, two);
  Bezier3Translation().Translate(t, 0.5f, two);
  LinearTranslation().Translate(t, 0.5f, one);
  // Bezier3Translation reports under the same text as Bezier1Translation, so the two calls count
  // as two entries of one message.
  EXPECT_EQ(logs.Count(gh::LogLevel::Error,
                       "Bezier1Translation except 3 points: (StartPoint, EndedPoint, CtrlPoint)"),
            2u);
  EXPECT_EQ(logs.Count(gh::LogLevel::Error,
                       "LinearTranslation except 2 points: (StartPoint, EndedPoint)"),
            1u);
  EXPECT_EQ(t.position(), Vec3(1, 2, 3));
}

TEST(Translations, DepthScaleAndRemap) {
  struct Case {
    float z, scale;
  };
  // The scale falls from 2 at depth 0 through 1 at 10 to 0.25 at 25. It stays at 2 for negative
  // depths and is still 0.1 at 30, so a deep fish does not shrink to nothing.
  for (Case c : {Case{10, 1}, Case{25, 0.25f}, Case{30, 0.1f}, Case{-15, 2}, Case{0, 2},
                 Case{20, 0.5f}, Case{5, 1.5f}})
    EXPECT_NEAR(Bezier3Translation::DepthScale(c.z), c.scale, 1e-5) << "depth " << c.z;
  // Depth 20 passes unchanged, while 30 jumps to 810, behind the flat fish.
  EXPECT_FLOAT_EQ(Bezier3Translation::RemapDepth(20), 20);
  EXPECT_FLOAT_EQ(Bezier3Translation::RemapDepth(30), 810);
  EXPECT_FLOAT_EQ(Bezier3Translation::RemapDepth(100), 850);
}

TEST(Translations, DepthCurveScalesAndPlacesAnyObject) {
  gh::World world;
  gh::Transform& t = world.CreateGameObject("thing").transform();
  Bezier3Translation curve;
  // The same depth at all three points keeps it at 25 along the curve, so the scale must be 0.25
  // wherever the object is placed.
  std::array<Vec3, 3> points{Vec3(0, 0, 25), Vec3(4, 0, 25), Vec3(2, 0, 25)};
  curve.Translate(t, 0.5f, points);
  EXPECT_NEAR(t.localScale().x, 0.25f, 1e-5);
  // Not a fish: the depth is the path's, without the remap behind the flat fish.
  EXPECT_FLOAT_EQ(t.position().z, 25);
  EXPECT_NEAR(t.position().x, 2, 1e-5);
}

}  // namespace
}  // namespace Game::Transilations
