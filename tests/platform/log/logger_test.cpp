/*
 * Checks how numbered placeholders are filled and how the log level filters messages. A LogCapture
 * made before the first message collects the records that the tests then read back.
 */
#include <gtest/gtest.h>

#include "platform/log/logger.h"

namespace gh {
namespace {

TEST(Logger, NumberedPlaceholdersAndLevels) {
  LogCapture capture;
  Logger logger("Billiards");
  logger.Warning("Sync ball {0} position: from {1} to {2}", 3, "a", 1.5);
  logger.Error("only {1} here {0}", "x", "y");
  logger.Debug("placeholders {0} {1} without values", 1);  // bad format: logged as written
  auto records = capture.Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].text, "Sync ball 3 position: from a to 1.5");
  EXPECT_EQ(records[0].level, LogLevel::Warning);
  EXPECT_EQ(records[0].logger, "Billiards");
  EXPECT_EQ(records[1].text, "only y here x");
  EXPECT_EQ(records[2].text, "placeholders {0} {1} without values");
}

TEST(Logger, ThresholdFiltersLowerLevels) {
  LogCapture capture;
  SetLogLevel(LogLevel::Error);
  Logger("T").Warning("hidden");
  Logger("T").Error("shown");
  // Set back because the level also governs Logger objects made later, so following tests would
  // lose their warnings.
  SetLogLevel(LogLevel::Debug);
  EXPECT_EQ(capture.Records().size(), 1u);
  EXPECT_THROW(ParseLogLevel("loud"), std::invalid_argument);
}

}  // namespace
}  // namespace gh
