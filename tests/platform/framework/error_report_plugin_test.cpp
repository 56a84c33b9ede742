// Error logs becoming "NOTIFY_REPORT" events, on the main thread, without
// feeding themselves.
#include <gtest/gtest.h>

#include <thread>

#include "platform/framework/error_report_plugin.h"
#include "platform/framework/plugin_framework.h"

namespace gh {
namespace {

class ErrorReportTest : public testing::Test {
 protected:
  ErrorReportTest() {
    framework.AddListener(FrameworkEvents::Report, {this, 0}, [this](const EventContextPtr& c) {
      reports.push_back(std::any_cast<ErrorRecord>(c->data));
      if (onReport) onReport();
    });
  }
  void Frame() { world.Tick(1.0 / 60); }

  World world;
  PluginFramework framework{world, ConfigDataSet::Defaults(), {}};
  ErrorReportPlugin& plugin = framework.Register<ErrorReportPlugin>();
  Logger lua{"Lua"};
  std::vector<ErrorRecord> reports;
  std::function<void()> onReport;
};

TEST_F(ErrorReportTest, ErrorsOfAnyThreadAreReportedInTheNextFrame) {
  lua.Error(
      "main.lua:3: attempt to call a nil value\nstack traceback:\n\tmain.lua:3: in function "
      "'main'");
  Logger("Game").Warning("only a warning");
  std::thread([] { Logger("Socket").Error("socket thread failed"); }).join();
  EXPECT_TRUE(reports.empty());  // nothing inside the logging call
  Frame();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].condition, "main.lua:3: attempt to call a nil value");
  EXPECT_EQ(reports[0].stackTrace, "stack traceback:\n\tmain.lua:3: in function 'main'");
  EXPECT_EQ(reports[0].type, LogType::Error);
  EXPECT_EQ(reports[0].threadName, "main");
  EXPECT_EQ(reports[1].condition, "socket thread failed");
  EXPECT_EQ(reports[1].stackTrace, "");
  EXPECT_EQ(reports[1].threadName, "worker");
}

TEST_F(ErrorReportTest, ReportsDoNotFeedThemselves) {
  // A handler that fails while reporting raises no report of its own.
  onReport = [this] { lua.Error("the report handler failed"); };
  lua.Error("first");
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].condition, "first");
  // The same error over and over is reported a few times only.
  onReport = nullptr;
  for (int i = 0; i < 20; ++i) {
    lua.Error("again");
    Frame();
  }
  EXPECT_EQ(reports.size(), 1u + ErrorReportPlugin::kMaxIdentical);
  // A burst beyond the queue bound is dropped, counted.
  for (std::size_t i = 0; i < ErrorReportPlugin::kMaxQueued + 10; ++i) lua.Error("burst {0}", i);
  Frame();
  EXPECT_EQ(plugin.dropped(), 10u);
}

}  // namespace
}  // namespace gh
