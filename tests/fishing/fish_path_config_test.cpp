// The process-wide path store: the push protocol, versions and lookups.
#include <gtest/gtest.h>

#include <stdexcept>

#include "fishing/paths/fish_path_config.h"

namespace Game {
namespace {

// The store is static and outlives each test, so SetUp moves it to a version not used before,
// which empties it. The counter is static as well: a fresh one would repeat "test-1", and a
// repeated version leaves the paths of the previous test in place.
class FishPathConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    static int run = 0;
    FishPathConfig::CheckVersion("test-" + std::to_string(++run));  // an empty store per test
  }
};

TEST_F(FishPathConfigTest, SegmentsChainFromEndToStart) {
  FishPathConfig::StartPush(7);
  // The first segment needs all three points. The later, shorter calls give only control and end,
  // and their start is the end of the segment before.
  FishPathConfig::PushData(4, 0, 0, 0, 50, 80, 0, 100, 0, 0);  // duration, start, control, end
  FishPathConfig::PushData(3, 150, -80, 0, 200, 0, 0);
  FishPathConfig::PushData(2, 250, 80, 5, 300, 0, 5);
  FishPathConfig::EndPush(false, false);

  bool is3v = true;
  const FishPathArray& path = FishPathConfig::GetPath(7, is3v);
  EXPECT_FALSE(is3v);
  ASSERT_EQ(path.size(), 3u);
  EXPECT_EQ(path[0].StartPoint, gh::Vec3(0, 0, 0));
  EXPECT_EQ(path[0].CtrlPoint, gh::Vec3(50, 80, 0));
  EXPECT_EQ(path[0].EndedPoint, gh::Vec3(100, 0, 0));
  EXPECT_FLOAT_EQ(path[0].Duration, 4);
  EXPECT_EQ(path[1].StartPoint, path[0].EndedPoint);
  EXPECT_EQ(path[2].StartPoint, path[1].EndedPoint);
  EXPECT_EQ(path[2].EndedPoint, gh::Vec3(300, 0, 5));
  EXPECT_EQ(&FishPathConfig::GetPath(7, is3v), &path);  // the stored array itself
  // The pushed segments stay until the next StartPush.
  EXPECT_EQ(FishPathConfig::TempList().size(), 3u);
}

// A path without segments still counts as known. The address is compared to show that the lookup
// did not fall back to the default path.
TEST_F(FishPathConfigTest, EmptyPushStoresAnEmptyPath) {
  FishPathConfig::StartPush(3);
  FishPathConfig::EndPush(false, false);
  bool is3v = false;
  const FishPathArray& path = FishPathConfig::GetPath(3, is3v);
  EXPECT_TRUE(path.empty());
  EXPECT_NE(&path, &FishPathConfig::DefaultPath());
}

// For an unknown id the flag is not written, so a caller must give it a value before the call.
TEST_F(FishPathConfigTest, UnknownIdGivesTheDefaultPathAndKeepsTheFlag) {
  for (bool flag : {false, true}) {
    bool is3v = flag;
    const FishPathArray& path = FishPathConfig::GetPath(999, is3v);
    EXPECT_EQ(is3v, flag);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].StartPoint, gh::Vec3(0, -10000, 0));
    EXPECT_FLOAT_EQ(path[0].Duration, 20);
  }
}

TEST_F(FishPathConfigTest, DuplicateIdsFollowTheirSetsRules) {
  FishPathConfig::StartPush(1);
  FishPathConfig::PushData(1, 0, 0, 0, 1, 1, 0, 2, 0, 0);
  FishPathConfig::EndPush(false, false);
  FishPathConfig::StartPush(1);
  FishPathConfig::PushData(9, 0, 0, 0, 1, 1, 0, 2, 0, 0);
  // The first argument chooses the 3D set and the second allows replacing. For 2D paths a
  // duplicate id throws even when replacing is asked for.
  EXPECT_THROW(FishPathConfig::EndPush(false, true), std::invalid_argument);
  bool is3v = false;
  EXPECT_FLOAT_EQ(FishPathConfig::GetPath(1, is3v)[0].Duration, 1);  // the first set stays

  FishPathConfig::StartPush(2);
  FishPathConfig::PushData(1, 0, 0, 0, 1, 1, 1, 2, 0, 2);
  FishPathConfig::EndPush(true, false);
  FishPathConfig::StartPush(2);
  FishPathConfig::PushData(5, 0, 0, 0, 1, 1, 1, 2, 0, 2);
  FishPathConfig::EndPush(true, false);  // kept silently
  EXPECT_FLOAT_EQ(FishPathConfig::GetPath(2, is3v)[0].Duration, 1);
  EXPECT_TRUE(is3v);
  // There is no new StartPush, so the segment of 5 s is still pending and this call stores it
  // again, now over the old one.
  FishPathConfig::EndPush(true, true);  // replaced
  EXPECT_FLOAT_EQ(FishPathConfig::GetPath(2, is3v)[0].Duration, 5);

  // An id in both sets is found as 2D.
  FishPathConfig::StartPush(1);
  // Id 1 is now in both sets. The flag is true from the lookup before, so its turn to false shows
  // that the 2D set is searched first.
  FishPathConfig::EndPush(true, false);
  EXPECT_EQ(FishPathConfig::ALLPaths3V().count(1), 1u);
  FishPathConfig::GetPath(1, is3v);
  EXPECT_FALSE(is3v);
}

TEST_F(FishPathConfigTest, VersionChangesEmptyTheStore) {
  FishPathConfig::StartPush(5);
  FishPathConfig::EndPush(false, false);
  // The fixture's version differs from "a", so this counts as a change and drops path 5.
  EXPECT_TRUE(FishPathConfig::CheckVersion("a"));
  EXPECT_TRUE(FishPathConfig::ALLPaths().empty());
  FishPathConfig::StartPush(5);
  FishPathConfig::EndPush(false, false);
  EXPECT_FALSE(FishPathConfig::CheckVersion("a"));  // same resources: the paths stay
  EXPECT_EQ(FishPathConfig::ALLPaths().size(), 1u);
  EXPECT_TRUE(FishPathConfig::CheckVersion("b"));
  EXPECT_TRUE(FishPathConfig::ALLPaths().empty());

  // Without arguments: the version the host reports.
  FishPathConfig::SetResourceVersionSource([] { return std::string("1.2.3-patch4"); });
  // The reported version differs from "b", so the first call sees a change and the second does
  // not.
  EXPECT_TRUE(FishPathConfig::CheckVersion());
  EXPECT_FALSE(FishPathConfig::CheckVersion());
  // The source is shared by the whole process, so it is taken out again for the tests that follow.
  FishPathConfig::SetResourceVersionSource(nullptr);
}

}  // namespace
}  // namespace Game
