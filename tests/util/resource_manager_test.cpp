/*
 * Exercises gh::ResourceManager, which loads folders below a root as bundles and counts the
 * references to each name. A load takes a reference and ReleaseBundle() gives one back;
 * asynchronous requests report to their handlers from World::Tick(). Tests that need a load to
 * stay pending switch the worker thread off and tick by hand, so one tick finishes it; with the
 * worker on, TickUntil() waits.
 */
#include "platform/resources/resource_manager.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/log/logger.h"
#include "util/bundle_fixture.h"

namespace gh {
namespace {

using testing::BundleFolder;
using testing::TickUntil;

// The ResourceManager is a local of each test, so it is destroyed before the world and the folder
// it was given.
class ResourceManagerTest : public ::testing::Test {
 protected:
  ResourceManagerTest() {
    folder_.Add("ui", "atlas.png", "PNG");
    folder_.Add("ui", "layouts/main.json", "{}");
    // A bundle name may itself contain a slash; this is one bundle in a nested folder.
    folder_.Add("fish/shark", "shark.json", "{\"speed\": 3}");
  }
  BundleFolder folder_;
  World world_;
};

TEST_F(ResourceManagerTest, LoadsFoldersAndCountsReferences) {
  ResourceManager resources(world_, folder_.root());
  auto ui = resources.LoadBundle("ui");
  ASSERT_TRUE(ui);
  EXPECT_EQ(ui->AssetNames(), (std::vector<std::string>{"atlas.png", "layouts/main.json"}));
  EXPECT_EQ(*ui->Find("layouts/main.json"), "{}");
  EXPECT_EQ(ui->Find("missing"), nullptr);
  // A repeated load hands out the same bundle object and only raises the count.
  EXPECT_EQ(resources.LoadBundle("ui"), ui);
  EXPECT_EQ(resources.RefCount("ui"), 2);
  EXPECT_EQ(*resources.LoadBundle("fish/shark")->Find("shark.json"), "{\"speed\": 3}");

  EXPECT_TRUE(resources.ReleaseBundle("ui"));
  // Two loads need two releases: the first leaves one reference, so the bundle can still be found.
  EXPECT_EQ(resources.FindBundle("ui"), ui);
  EXPECT_TRUE(resources.ReleaseBundle("ui"));
  EXPECT_EQ(resources.FindBundle("ui"), nullptr);
  EXPECT_FALSE(resources.ReleaseBundle("ui"));
}

TEST_F(ResourceManagerTest, NamesCannotLeaveTheBundleFolder) {
  // With "ui" itself as the root, "../ui" leads to a folder that exists, so its refusal must come
  // from the name check and not from a missing folder.
  ResourceManager resources(world_, folder_.root() / "ui");
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of the last entry; as a plain C string it would end at the zero
  // and become the valid name "a".
  const std::string_view bads[] = {"",     "/etc", "..",       "../ui", "layouts/../..",
                                   "a//b", "a\\b", "layouts/", ".",     "a\0b"sv};
  for (std::string_view bad : bads) {
    EXPECT_FALSE(ResourceManager::IsValidName(bad)) << bad;
    EXPECT_THROW(resources.LoadBundle(bad), AssetBundleError) << bad;
    // A bad name throws from the call itself, whereas a missing bundle is reported through the
    // request.
    EXPECT_THROW(resources.LoadBundleAsync(bad), AssetBundleError) << bad;
    EXPECT_EQ(resources.RefCount(bad), 0);
  }
  EXPECT_TRUE(ResourceManager::IsValidName("layouts"));
  EXPECT_TRUE(ResourceManager::IsValidName("a/b.c/d"));
}

TEST_F(ResourceManagerTest, AMissingBundleHoldsNoReference) {
  ResourceManager resources(world_, folder_.root(), {.workerThread = false});
  EXPECT_THROW(resources.LoadBundle("nothing"), AssetBundleError);
  EXPECT_EQ(resources.RefCount("nothing"), 0);

  LogCapture log;
  auto request = resources.LoadBundleAsync("nothing");
  bool completed = false;
  request->OnCompleted([&](const AssetBundleRequest& r) {
    completed = true;
    EXPECT_EQ(r.bundle(), nullptr);
    EXPECT_NE(r.error().find("not found"), std::string::npos);
  });
  world_.Tick(1.0 / 60);
  EXPECT_TRUE(completed);
  EXPECT_EQ(log.Count(LogLevel::Error, "Cannot load asset bundle nothing"), 1u);
  // The failed asynchronous load still counts its reference, which the caller has to release; the
  // synchronous one that threw left none.
  EXPECT_TRUE(resources.ReleaseBundle("nothing"));
}

TEST_F(ResourceManagerTest, AsyncLoadsCompleteOnTheMainThreadInALaterFrame) {
  ResourceManager resources(world_, folder_.root());
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::string> order;
  auto first = resources.LoadBundleAsync("ui");
  auto joined = resources.LoadBundleAsync("ui");  // joins the running load
  auto other = resources.LoadBundleAsync("fish/shark");
  // References are taken when the load is requested, not when it completes.
  EXPECT_EQ(resources.RefCount("ui"), 2);
  for (auto* request : {&first, &joined, &other})
    (*request)->OnCompleted([&](const AssetBundleRequest& r) {
      EXPECT_EQ(std::this_thread::get_id(), mainThread);
      EXPECT_TRUE(r.isDone());
      EXPECT_EQ(r.progress(), 1.0f);
      order.push_back(r.bundleName());
    });
  // Even if the worker has finished by now, handlers wait for a tick.
  EXPECT_TRUE(order.empty());
  ASSERT_TRUE(TickUntil(world_, [&] { return order.size() == 3; }));
  // Completions follow the order of the requests, with the joined one directly behind the load it
  // joined.
  EXPECT_EQ(order, (std::vector<std::string>{"ui", "ui", "fish/shark"}));
  EXPECT_EQ(first->bundle(), joined->bundle());
  EXPECT_EQ(resources.FindBundle("ui"), first->bundle());

  // A handler added after the completion runs at once.
  bool late = false;
  first->OnCompleted([&](const AssetBundleRequest&) { late = true; });
  EXPECT_TRUE(late);

  // A bundle already loaded is done at once, yet its completion comes next frame.
  auto again = resources.LoadBundleAsync("ui");
  EXPECT_TRUE(again->isDone());
  bool announced = false;
  again->OnCompleted([&](const AssetBundleRequest&) { announced = true; });
  EXPECT_FALSE(announced);
  world_.Tick(1.0 / 60);
  EXPECT_TRUE(announced);
  EXPECT_EQ(resources.RefCount("ui"), 3);
}

TEST_F(ResourceManagerTest, ReleasedWhileLoadingFinishesIntoNothing) {
  ResourceManager resources(world_, folder_.root(), {.workerThread = false});
  auto request = resources.LoadBundleAsync("ui");
  EXPECT_TRUE(resources.IsLoading("ui"));
  // This drops the only reference while the load is pending. The request must still complete, or
  // its waiters would hang, but it delivers no bundle.
  EXPECT_TRUE(resources.ReleaseBundle("ui"));
  bool completed = false;
  request->OnCompleted([&](const AssetBundleRequest& r) {
    completed = true;
    EXPECT_EQ(r.bundle(), nullptr);
  });
  world_.Tick(1.0 / 60);
  EXPECT_TRUE(completed);
  EXPECT_EQ(resources.FindBundle("ui"), nullptr);
  EXPECT_EQ(resources.RefCount("ui"), 0);
}

TEST_F(ResourceManagerTest, ASyncLoadDuringAnAsyncOneSharesTheBundle) {
  ResourceManager resources(world_, folder_.root(), {.workerThread = false});
  auto request = resources.LoadBundleAsync("ui");
  auto now = resources.LoadBundle("ui");
  ASSERT_TRUE(now);
  world_.Tick(1.0 / 60);
  // The pending load adopts the bundle that the synchronous call produced, so both callers share
  // one object and hold one reference each.
  EXPECT_EQ(request->bundle(), now);
  EXPECT_EQ(resources.RefCount("ui"), 2);
}

TEST_F(ResourceManagerTest, ThrowingHandlersDoNotStopTheOthers) {
  ResourceManager resources(world_, folder_.root(), {.workerThread = false});
  auto request = resources.LoadBundleAsync("ui");
  int calls = 0;
  // Registered first, so the counting handler below runs only if the exception is caught per
  // handler.
  request->OnCompleted([&](const AssetBundleRequest&) { throw std::runtime_error("boom"); });
  request->OnCompleted([&](const AssetBundleRequest&) { ++calls; });
  LogCapture log;
  world_.Tick(1.0 / 60);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log.Contains("boom"));
}

}  // namespace
}  // namespace gh
