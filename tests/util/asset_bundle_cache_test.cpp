/*
 * Pins down how a cache counts, shares and releases asset bundles, and in what order its progress
 * reports and waiting actions arrive. Most tests use a fixture that writes progress as text into
 * one event log, with a world tick standing for a frame in which started loads complete. Reference
 * counts and bundle lookups on the resource manager show what a cache really holds. The last test
 * builds its own world to load on the worker thread, so it waits for results instead of counting
 * frames.
 */
#include "util/asset_bundle_cache.h"

#include <gtest/gtest.h>

#include "util/bundle_fixture.h"

namespace Game {
namespace {

using gh::testing::BundleFolder;
using gh::testing::TickUntil;
using Names = std::vector<std::string>;

// Loads run on the main thread one frame after they start, so completions
// come in a known order.
class AssetBundleCacheTest : public ::testing::Test {
 protected:
  AssetBundleCacheTest() {
    for (const char* name : {"a", "b", "c"}) folder_.Add(name, "asset.txt", name);
  }
  // The progress lambda captures the fixture, so two caches made in one test write to the same
  // events_, and the log stays valid after a cache is gone.
  AssetBundleCache MakeCache() {
    return AssetBundleCache(resources_, [this](float p) { events_.push_back(Format(p)); });
  }
  // Cuts to four characters and does not round: 0.5 becomes "0.500000" and then "0.50".
  static std::string Format(float p) { return "progress " + std::to_string(p).substr(0, 4); }
  void Frame() { world_.Tick(1.0 / 60); }

  BundleFolder folder_;
  gh::World world_;
  // Must stay below folder_ and world_, since members are built in declaration order and this one
  // uses both.
  gh::ResourceManager resources_{world_, folder_.root(), {.workerThread = false}};
  std::vector<std::string> events_;
};

TEST_F(AssetBundleCacheTest, SynchronousLoadsReportProgressOncePerCall) {
  AssetBundleCache cache = MakeCache();
  cache.AddAssetBundles(Names{"a", "b"});
  EXPECT_EQ(events_, Names{"progress 1.00"});
  EXPECT_EQ(cache.TotalCount(), 2);
  EXPECT_EQ(cache.LoadedCount(), 2);
  EXPECT_EQ(resources_.RefCount("a"), 1);

  cache.AddAssetBundles(Names{"a"});
  EXPECT_EQ(events_, (Names{"progress 1.00", "progress 1.00"}));
  EXPECT_EQ(cache.TotalCount(), 2);
  // Adding a held bundle again reports progress but takes no second reference, so one removal is
  // enough to release it.
  EXPECT_EQ(resources_.RefCount("a"), 1);
}

TEST_F(AssetBundleCacheTest, AsyncLoadsReportEachCompletionAndThenRunTheAction) {
  AssetBundleCache cache = MakeCache();
  cache.AddAsyncAssetBundles(Names{"a", "b"}, [&] { events_.push_back("action"); });
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(cache.TotalCount(), 2);
  EXPECT_EQ(cache.LoadedCount(), 0);
  // A pending bundle is in the total at once, yet its state stays Unload until its load completes.
  EXPECT_EQ(cache.StateOf("a"), AssetBundleState::Unload);
  Frame();
  // "a" gives 1 of 2, or 0.50. When "b" completes, the action runs before the 1.00 report, so the
  // log does not end with the action.
  EXPECT_EQ(events_, (Names{"progress 0.50", "action", "progress 1.00"}));
  EXPECT_EQ(cache.LoadedCount(), 2);
  EXPECT_EQ(cache.StateOf("b"), AssetBundleState::Loaded);
  Frame();
  EXPECT_EQ(events_.size(), 3u);  // the action ran once
}

TEST_F(AssetBundleCacheTest, NothingPendingRunsTheCallbackAtOnce) {
  AssetBundleCache cache = MakeCache();
  cache.AddAssetBundles(Names{"a"});
  events_.clear();
  int runs = 0;
  cache.AddAsyncAssetBundles(Names{"a"}, [&] { ++runs; });
  EXPECT_EQ(runs, 1);
  // With nothing to wait for, the asynchronous call skips the progress report that a synchronous
  // call would make.
  EXPECT_TRUE(events_.empty());
}

TEST_F(AssetBundleCacheTest, ABundleRemovedWhileLoadingIsNotCounted) {
  AssetBundleCache cache = MakeCache();
  int runs = 0;
  cache.AddAsyncAssetBundles(Names{"a", "b"}, [&] { ++runs; });
  cache.RemoveAssetBundle("a");
  // Removal reports too: "b" is left and still loading, so 0 of 1 gives 0.00.
  EXPECT_EQ(events_, Names{"progress 0.00"});
  EXPECT_EQ(resources_.RefCount("a"), 0);
  Frame();
  EXPECT_EQ(cache.LoadedCount(), 1);
  EXPECT_EQ(cache.TotalCount(), 1);
  EXPECT_EQ(runs, 1);

  // Removing the last pending bundle releases the waiting actions.
  cache.AddAsyncAssetBundles(Names{"c"}, [&] { ++runs; });
  cache.RemoveAssetBundle("c");
  EXPECT_EQ(runs, 2);
  Frame();
  // The frame after the removal must not bring "c" back; "b" is the one bundle counted.
  EXPECT_EQ(cache.LoadedCount(), 1);
}

TEST_F(AssetBundleCacheTest, RemovingFromAnEmptyCacheDoesNothing) {
  AssetBundleCache cache = MakeCache();
  cache.RemoveAssetBundle("a");
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(cache.TotalCount(), 0);
}

TEST_F(AssetBundleCacheTest, BundlesAreSharedBetweenCaches) {
  AssetBundleCache first = MakeCache(), second = MakeCache();
  first.AddAssetBundles(Names{"a", "b"});
  second.AddAsyncAssetBundles(Names{"a"}, nullptr);
  // The second cache takes its own reference as soon as its load starts, before any frame has run.
  EXPECT_EQ(resources_.RefCount("a"), 2);
  first.ClearAll();
  EXPECT_EQ(first.TotalCount(), 0);
  EXPECT_EQ(first.LoadedCount(), 0);
  // Clearing the first cache gives back just its own references: "a" lives on through the second,
  // while "b" had no other holder.
  EXPECT_NE(resources_.FindBundle("a"), nullptr);
  EXPECT_EQ(resources_.FindBundle("b"), nullptr);
  Frame();
  EXPECT_EQ(second.LoadedCount(), 1);
  second.RemoveAssetBundle("a");
  EXPECT_EQ(resources_.FindBundle("a"), nullptr);
}

TEST_F(AssetBundleCacheTest, AFailingActionStopsTheRestAndStaysWaiting) {
  AssetBundleCache cache = MakeCache();
  cache.AddAsyncAssetBundles(Names{"a"}, [&] { events_.push_back("first"); });
  cache.AddAsyncAssetBundles(Names{"b"}, [&] {
    events_.push_back("throws");
    throw std::runtime_error("action failed");
  });
  cache.AddAsyncAssetBundles(Names{"c"}, [&] { events_.push_back("never"); });
  // Each of these removals leaves "a" pending, so they report 0 of 2 and 0 of 1 and run no action.
  // Removing "a" ends the wait and runs the actions in the order they were added.
  cache.RemoveAssetBundle("b");
  cache.RemoveAssetBundle("c");
  EXPECT_THROW(cache.RemoveAssetBundle("a"), std::runtime_error);
  EXPECT_EQ(events_, (Names{"progress 0.00", "progress 0.00", "first", "throws"}));
  // The actions are still waiting: the next report runs them again.
  events_.clear();
  // Even an empty list runs the waiting actions. "first" runs again although it succeeded before,
  // and the exception comes ahead of any progress report.
  EXPECT_THROW(cache.AddAssetBundles(Names{}), std::runtime_error);
  EXPECT_EQ(events_, (Names{"first", "throws"}));
}

TEST_F(AssetBundleCacheTest, AnActionMayStartMoreLoads) {
  AssetBundleCache cache = MakeCache();
  int later = 0;
  cache.AddAsyncAssetBundles(Names{"a"},
                             [&] { cache.AddAsyncAssetBundles(Names{"b"}, [&] { ++later; }); });
  Frame();
  // The load started inside the action needs a frame of its own, so its callback cannot have run
  // yet.
  EXPECT_EQ(later, 0);
  Frame();
  EXPECT_EQ(later, 1);
  EXPECT_EQ(cache.LoadedCount(), 2);
}

TEST_F(AssetBundleCacheTest, ACacheDroppedWhileLoadingStillFinishes) {
  int runs = 0;
  {
    // The inner scope destroys the cache with its load pending; what the callbacks capture is
    // declared outside and outlives it.
    AssetBundleCache cache = MakeCache();
    cache.AddAsyncAssetBundles(Names{"a"}, [&] { ++runs; });
  }
  Frame();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(events_, Names{"progress 1.00"});
}

TEST_F(AssetBundleCacheTest, AMissingBundleIsAnErrorForSynchronousLoads) {
  AssetBundleCache cache = MakeCache();
  EXPECT_THROW(cache.AddAssetBundles(Names{"a", "missing", "b"}), gh::AssetBundleError);
  // Names are taken in order: "a" is kept, "missing" throws, and "b" is not reached.
  EXPECT_TRUE(cache.Holds("a"));
  EXPECT_FALSE(cache.Holds("missing"));
  EXPECT_FALSE(cache.Holds("b"));
  // Asynchronously it finishes (with an error logged), so waiting actions run.
  int runs = 0;
  cache.AddAsyncAssetBundles(Names{"missing"}, [&] { ++runs; });
  Frame();
  EXPECT_EQ(runs, 1);
}

TEST(AssetBundleCacheWorker, LoadsOnTheWorkerThreadInOrder) {
  BundleFolder folder;
  // Each bundle has 20 files of 4096 bytes, 80 KiB, so the worker has real reading to do.
  for (int i = 0; i < 4; ++i)
    for (int f = 0; f < 20; ++f)
      folder.Add("bundle" + std::to_string(i), "file" + std::to_string(f), std::string(4096, 'x'));
  gh::World world;
  gh::ResourceManager resources(world, folder.root());
  std::vector<std::string> events;
  AssetBundleCache cache(resources, [&](float p) { events.push_back(std::to_string(p)); });
  cache.AddAsyncAssetBundles(Names{"bundle0", "bundle1", "bundle2", "bundle3"}, [&] {
    EXPECT_EQ(cache.LoadedCount(), 4);
    events.push_back("action");
  });
  EXPECT_TRUE(events.empty());
  // Five events are four reports and one action. The assertion stops the test if they do not come
  // in time.
  ASSERT_TRUE(TickUntil(world, [&] { return events.size() == 5; }));
  EXPECT_EQ(events, (Names{"0.250000", "0.500000", "0.750000", "action", "1.000000"}));
  world.Tick(1.0 / 60);
  EXPECT_EQ(events.size(), 5u);
}

}  // namespace
}  // namespace Game
