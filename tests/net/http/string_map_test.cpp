#include "net/http/string_map.h"

#include <gtest/gtest.h>

#include <string>

namespace Game {
namespace {

// Past a few dozen entries the map looks names up in its index: the same
// answers, the same order, through adds, replacements and removals.
TEST(StringMapTest, LargeMapsKeepOrderAndAnswersThroughChanges) {
  for (const std::size_t size : {StringMap::kIndexFrom - 1, StringMap::kIndexFrom + 1, 5000ul}) {
    StringMap map;
    for (std::size_t i = 0; i < size; ++i) map.Set("k" + std::to_string(i), "v");
    EXPECT_FALSE(map.Add("k0", "again")) << size;
    map.Set("k1", "replaced");
    ASSERT_TRUE(map.Remove("k2"));
    EXPECT_FALSE(map.Remove("k2"));
    EXPECT_TRUE(map.Add("k2", "back"));
    ASSERT_EQ(map.size(), size) << size;
    EXPECT_EQ(*map.Find("k0"), "v");
    EXPECT_EQ(*map.Find("k1"), "replaced");
    EXPECT_EQ(map.Find("absent"), nullptr);
    // Removal moved the later entries: each is still found where it now is.
    for (std::size_t i = 3; i < size; ++i) ASSERT_NE(map.Find("k" + std::to_string(i)), nullptr);
    EXPECT_EQ(map.pairs()[2].first, "k3");
    EXPECT_EQ(map.pairs().back(), (StringPair{"k2", "back"}));
    map.Clear();
    EXPECT_EQ(map.Find("k0"), nullptr);
    map.Set("k0", "fresh");
    EXPECT_EQ(*map.Find("k0"), "fresh");
  }
}

}  // namespace
}  // namespace Game
