#include <gtest/gtest.h>

#include "platform/events/event_dispatcher.h"

namespace gh {
namespace {

TEST(EventDispatcher, DeliversPayloadToListenersOfThatName) {
  EventDispatcher d;
  std::vector<std::string> seen;
  d.AddListener("a", {&seen, 1}, [&](const EventPayload& p) {
    seen.push_back("a:" + std::any_cast<std::string>(p));
  });
  d.AddListener("b", {&seen, 2}, [&](const EventPayload&) { seen.push_back("b"); });
  d.Dispatch("a", std::string("x"));
  d.Dispatch("c");
  EXPECT_EQ(seen, (std::vector<std::string>{"a:x"}));
}

TEST(EventDispatcher, RemoveStopsCallsAndRemovingUnknownDoesNothing) {
  EventDispatcher d;
  int calls = 0;
  d.AddListener("e", {&calls, 0}, [&](const EventPayload&) { ++calls; });
  EXPECT_FALSE(d.RemoveListener("e", {&calls, 7}));
  EXPECT_FALSE(d.RemoveListener("other", {&calls, 0}));
  d.Dispatch("e");
  EXPECT_TRUE(d.RemoveListener("e", {&calls, 0}));
  d.Dispatch("e");
  EXPECT_EQ(calls, 1);
}

TEST(EventDispatcher, ListenersChangingDuringDispatch) {
  EventDispatcher d;
  std::vector<int> order;
  // 1 removes 2 and adds 4; 2 must not run, 4 runs from the next dispatch on.
  d.AddListener("e", {nullptr, 1}, [&](const EventPayload&) {
    order.push_back(1);
    d.RemoveListener("e", {nullptr, 2});
    d.AddListener("e", {nullptr, 4}, [&](const EventPayload&) { order.push_back(4); });
  });
  d.AddListener("e", {nullptr, 2}, [&](const EventPayload&) { order.push_back(2); });
  d.AddListener("e", {nullptr, 3}, [&](const EventPayload&) {
    order.push_back(3);
    d.RemoveListener("e", {nullptr, 3});  // itself
  });
  d.Dispatch("e");
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  order.clear();
  d.Dispatch("e");
  EXPECT_EQ(order, (std::vector<int>{1, 4}));
}

TEST(EventDispatcher, SameKeyTwiceIsTwoListeners) {
  EventDispatcher d;
  int calls = 0;
  for (int i = 0; i < 2; ++i)
    d.AddListener("e", {&calls, 0}, [&](const EventPayload&) { ++calls; });
  d.Dispatch("e");
  EXPECT_EQ(calls, 2);
  d.RemoveListener("e", {&calls, 0});
  d.Dispatch("e");
  EXPECT_EQ(calls, 3);
}

// Removing listeners in any order, some keys listened twice: the rest still
// run in the order they were added (also once the removed outnumber them),
// and a key's newest listener goes first.
TEST(EventDispatcher, RemovalsInAnyOrderKeepTheOthersInOrder) {
  EventDispatcher d;
  std::vector<int> order;
  constexpr int kCount = 600;
  auto listen = [&](int key, int value) {
    d.AddListener("e", {nullptr, static_cast<std::uintptr_t>(key)},
                  [&order, value](const EventPayload&) { order.push_back(value); });
  };
  for (int i = 0; i < kCount; ++i) listen(i, i);
  listen(7, 1007);  // key 7 twice: its newer listener is removed first
  std::vector<int> expected;
  for (int i = 0; i < kCount; ++i)
    if (i % 3 == 1) expected.push_back(i);
  auto remove = [&](int i) {
    if (i % 3 == 1) return;
    EXPECT_TRUE(d.RemoveListener("e", {nullptr, static_cast<std::uintptr_t>(i)}));
  };
  for (int i = kCount - 1; i >= 0; i -= 2) remove(i);  // from the back, then the front
  for (int i = 0; i < kCount; i += 2) remove(i);
  EXPECT_TRUE(d.RemoveListener("e", {nullptr, 7}));
  EXPECT_FALSE(d.RemoveListener("e", {nullptr, 3}));
  EXPECT_EQ(d.ListenerCount("e"), expected.size());
  EXPECT_TRUE(d.HasListener("e", {nullptr, 7}));
  EXPECT_FALSE(d.HasListener("e", {nullptr, 9}));
  d.Dispatch("e");
  EXPECT_EQ(order, expected);

  order.clear();
  EXPECT_TRUE(d.RemoveListener("e", {nullptr, 7}));
  EXPECT_FALSE(d.HasListener("e", {nullptr, 7}));
  listen(3, 3);  // back, now the last
  std::erase(expected, 7);
  expected.push_back(3);
  d.Dispatch("e");
  EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace gh
