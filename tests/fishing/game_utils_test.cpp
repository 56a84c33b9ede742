// Helpers of the fish scene: the two angle conventions, sorting orders and marks.
#include <gtest/gtest.h>

#include <map>

#include "fishing/game_object_mark.h"
#include "fishing/game_utils.h"
#include "platform/engine/world.h"
#include "platform/render/sprite_renderer.h"

namespace Game {
namespace {

// A heading is 0 for up and grows counter-clockwise, so left is 90 and right is -90. Straight down
// gives 180, not -180, and the zero vector gives 0.
TEST(GameUtils, HeadingsCountFromUpAndFireAnglesFromRight) {
  struct Case {
    gh::Vec2 v;
    float heading;
  };
  for (Case c : {Case{{0, 1}, 0}, Case{{-1, 0}, 90}, Case{{1, 0}, -90}, Case{{0, -1}, 180},
                 Case{{1, 1}, -45}, Case{{0, 0}, 0},
                 // Lengths whose squares overflow or underflow a float.
                 Case{{-3e20f, 3e20f}, 45}, Case{{0, -1e30f}, 180}, Case{{2e-20f, 0}, -90},
                 Case{{-1e-30f, -1e-30f}, 135}, Case{{1e-38f, 1e-38f}, -45}})
    EXPECT_NEAR(GameUtils::GetRotation(c.v), c.heading, 1e-3) << c.v.x << "," << c.v.y;
  // A fire angle counts from the right instead, so 90 points up.
  gh::Vec2 up = GameUtils::GetDirection(90);
  EXPECT_NEAR(up.x, 0, 1e-6);
  EXPECT_NEAR(up.y, 1, 1e-6);
  for (float a : {0.f, 30.f, 90.f, 135.f, 200.f, -60.f}) {
    // Going from fire angle to direction and back to heading takes off the quarter turn between
    // the two zero points: 135 becomes 45, 200 becomes 110 and -60 becomes -150.
    float expected = gh::math::DeltaAngle(0, a - 90);
    EXPECT_NEAR(GameUtils::GetRotation(GameUtils::GetDirection(a)), expected, 1e-3) << a;
  }
}

TEST(GameUtils, SpriteOrderReachesInactiveSpritesWithTheirAdditions) {
  gh::World world;
  gh::GameObject& fish = world.CreateGameObject("fish");
  auto& body = fish.AddComponent<gh::SpriteRenderer>();
  gh::GameObject& fin = world.CreateGameObject("fin", &fish.transform());
  fin.SetActive(false);
  auto& finSprite = fin.AddComponent<gh::SpriteRenderer>();
  fin.AddComponent<ZOrderAddition>().Addition = 3;
  fish.SetActive(false);
  // Both the root and the fin are inactive here, and still the order must reach them. The fin ends
  // at 50 + 3 = 53 through its ZOrderAddition; the body has none and takes 50.
  GameUtils::SetSpriteZOrder(fish.transform(), 50);
  EXPECT_EQ(body.sortingOrder, 50);
  EXPECT_EQ(finSprite.sortingOrder, 53);
}

// Both a and b carry the mark name Head, so the map keeps one entry, and the later sibling
// replaces the earlier. The Tail mark sits on an inactive object and must leave no entry.
TEST(GameUtils, MarksOfActiveObjectsByNameTheLaterWins) {
  gh::World world;
  gh::GameObject& fish = world.CreateGameObject("fish");
  gh::GameObject& a = world.CreateGameObject("a", &fish.transform());
  a.AddComponent<GameObjectMark>();  // "Head" by default
  gh::GameObject& b = world.CreateGameObject("b", &fish.transform());
  b.AddComponent<GameObjectMark>();
  gh::GameObject& hidden = world.CreateGameObject("hidden", &fish.transform());
  hidden.AddComponent<GameObjectMark>().MarkName = "Tail";
  hidden.SetActive(false);
  std::map<std::string, gh::Transform*> marks;
  GameUtils::FindAllMark(fish.transform(), marks);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks["Head"], &b.transform());
}

}  // namespace
}  // namespace Game
