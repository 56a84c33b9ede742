/*
 * Runs the payment component against an Android bridge whose Java class only records its calls, so
 * the tests can check what would reach Java without a device.
 */
#include <gtest/gtest.h>

#include "platform/engine/world.h"
#include "startup/plugin_corvane_web_pay.h"

namespace Game {
namespace {

TEST(PluginCorvaneWebPay, OpensTheProductPageAndNeverCallsBack) {
  gh::World world;
  gh::AndroidBridge bridge;
  auto javaClass = std::make_shared<gh::RecordingJavaClass>();
  bridge.RegisterClass(PluginCorvaneWebPay::kDefaultJavaClass, javaClass);
  world.SetService(&bridge);
  auto& pay = world.CreateGameObject().AddComponent<PluginCorvaneWebPay>();
  EXPECT_EQ(pay.Name(), "CorvaneWebPay");
  EXPECT_TRUE(pay.IsEnablePayment());
  bool calledBack = false;
  // The extra JSON may be empty or malformed; the page is opened all the same.
  for (const char* json : {"", "{\"price\": 6}", "not json at all"})
    pay.Pay("vip_month", [&](const gh::PayResult&) { calledBack = true; }, json);
  EXPECT_FALSE(calledBack);
  const auto& calls = javaClass->calls();
  // Each Pay makes two calls, GetInstance and then OpenUrl on the instance, so three payments give
  // six.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].method, "GetInstance");
  EXPECT_TRUE(calls[0].isStatic);
  EXPECT_EQ(calls[1].method, "OpenUrl");
  ASSERT_EQ(calls[1].args.size(), 1u);
  EXPECT_EQ(std::get<std::string>(calls[1].args[0]), "vip_month");
}

// No class is registered on the bridge here, and the callback is null as well.
TEST(PluginCorvaneWebPay, MissingJavaClassIsLoggedNotThrown) {
  gh::World world;
  gh::AndroidBridge bridge;
  world.SetService(&bridge);
  auto& pay = world.CreateGameObject().AddComponent<PluginCorvaneWebPay>();
  EXPECT_NO_THROW(pay.Pay("x", nullptr, ""));
}

}  // namespace
}  // namespace Game
