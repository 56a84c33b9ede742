/*
 * Checks two small utilities through what a caller can observe. The pool subclass writes a word to
 * its log from the hooks it overrides, so a test can compare the exact order of steps and clear
 * the log before the next call. The random source is compared with a twin of the same seed, then
 * sampled for its bounds and rough evenness.
 */
#include "platform/framework/bounded_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/math/random_source.h"

namespace gh {
namespace {

// Logs every step.
class LoggingPool : public BoundedPool<std::shared_ptr<int>> {
 public:
  explicit LoggingPool(size_t limit) : BoundedPool(limit) {}
  std::vector<std::string> log;
  int made = 0;

 protected:
  std::shared_ptr<int> CreateOne() override {
    log.push_back("create");
    return std::make_shared<int>(++made);
  }
  void OnCreate(std::shared_ptr<int>&) override { log.push_back("onCreate"); }
  void BeforeGet(std::shared_ptr<int>&) override { log.push_back("get"); }
  void BeforePut(std::shared_ptr<int>&) override { log.push_back("put"); }
  void BeforeDrop(std::shared_ptr<int>&) override { log.push_back("drop"); }
};

TEST(BoundedPool, KeepsAtMostItsLimitIdleAndRunsItsSteps) {
  LoggingPool pool(2);
  auto a = pool.Get();
  EXPECT_EQ(pool.log, (std::vector<std::string>{"create", "onCreate", "get"}));
  // Object 1 is still out, so both calls have to create: b holds 2 and c holds 3.
  auto b = pool.Get(), c = pool.Get();
  pool.log.clear();
  pool.Put(a);
  pool.Put(b);
  pool.Put(c);  // full
  EXPECT_EQ(pool.log, (std::vector<std::string>{"put", "put", "drop"}));
  EXPECT_EQ(pool.idleCount(), 2u);
  // a and b are idle and c was dropped, so last in, first out gives b.
  EXPECT_EQ(pool.Get(), b) << "the latest put comes back first";
  pool.log.clear();
  // One object is idle after the Get, so a limit of 2 leaves room for one more. No "get" is logged
  // because nothing is handed out.
  pool.Prepare(5);  // never beyond the limit
  EXPECT_EQ(pool.log, (std::vector<std::string>{"create", "onCreate"}));
  EXPECT_EQ(pool.idleCount(), 2u);
  pool.log.clear();
  pool.Clear();
  EXPECT_EQ(pool.log, (std::vector<std::string>{"drop", "drop"}));
  EXPECT_EQ(pool.idleCount(), 0u);
}

TEST(RandomSource, SeedsRepeatAndRangesStayInBounds) {
  RandomSource a(42), b(42), c(7);
  std::vector<int> fromA, fromB, fromC;
  for (int i = 0; i < 50; ++i) {
    fromA.push_back(a.Range(1, 10));
    fromB.push_back(b.Range(1, 10));
    fromC.push_back(c.Range(1, 10));
  }
  EXPECT_EQ(fromA, fromB);
  EXPECT_NE(fromA, fromC);
  // Eleven slots let the values 1 to 10 serve as indices directly; slot 0 stays empty.
  std::vector<int> seen(11, 0);
  RandomSource r(1);
  for (int i = 0; i < 2000; ++i) {
    int v = r.Range(1, 10);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 10);
    ++seen[static_cast<size_t>(v)];
    float f = r.Value();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
  }
  // 2000 draws over ten values average 200 each, so 120 leaves a wide margin, and the fixed seed
  // keeps the outcome the same from run to run.
  for (int v = 1; v <= 10; ++v) EXPECT_GT(seen[static_cast<size_t>(v)], 120) << v;
  EXPECT_EQ(r.Range(5, 5), 5);
  // With the bounds reversed the first argument comes back.
  EXPECT_EQ(r.Range(5, 1), 5);
  a.Seed(42);
  EXPECT_EQ(a.Range(1, 10), fromB[0]);
}

}  // namespace
}  // namespace gh
