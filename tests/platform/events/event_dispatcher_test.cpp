#include <gtest/gtest.h>

#include "platform/events/event_dispatcher.h"

namespace gh {
namespace {

TEST(EventDispatcher, DeliversPayloadToListenersOfThatName) {
  EventDispatcher d;
  std::vector<std::string> seen;
  d.AddListener("a", {&seen, 1}, [&](const EventPayload& p) { seen.push_back("a:" + std::any_cast<std::string>(p)); });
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
  for (int i = 0; i < 2; ++i) d.AddListener("e", {&calls, 0}, [&](const EventPayload&) { ++calls; });
  d.Dispatch("e");
  EXPECT_EQ(calls, 2);
  d.RemoveListener("e", {&calls, 0});
  d.Dispatch("e");
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace gh
