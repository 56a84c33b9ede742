/*
 * Checks the default URL and the default headers that every request of the HTTP client starts
 * from. Both are process-wide, so the tests build on a fixture that clears them before and after
 * each run. The header test is one sequence: each step works on the map left by the step before,
 * so its order matters.
 */
#include "net/http/http_setting.h"

#include <gtest/gtest.h>

#include "net/http/http_test_util.h"

namespace Game {
namespace {

using test::HttpTest;

class HttpSettingTest : public HttpTest {};

TEST_F(HttpSettingTest, DefaultUrlLosesOneTrailingSlash) {
  HttpSetting::SetDefaultRequestUrl("http://host/api/");
  EXPECT_EQ(HttpSetting::DefaultRequestUrl(), "http://host/api");
  HttpSetting::SetDefaultRequestUrl("http://host//");
  EXPECT_EQ(HttpSetting::DefaultRequestUrl(), "http://host/");
  HttpSetting::SetDefaultRequestUrl("");
  EXPECT_EQ(HttpSetting::DefaultRequestUrl(), "");
}

TEST_F(HttpSettingTest, HeaderOperationsKeepOrderAndLog) {
  gh::LogCapture log;
  HttpSetting::AddDefaultHeader("os", "android");
  HttpSetting::AddDefaultHeader("channel", "c1");
  // Adding a name that exists keeps the first value and only warns.
  HttpSetting::AddDefaultHeader("os", "ios");
  EXPECT_EQ(log.Count(gh::LogLevel::Warning,
                      "HttpManager.DefaultHeaders has already add header with name os", "Http"),
            1u);
  EXPECT_EQ(*HttpSetting::DefaultHeaders().Find("os"), "android");

  // Modifying works on existing names only; an unknown one is not created.
  HttpSetting::ModifyDefaultHeader("absent", "x");
  EXPECT_FALSE(HttpSetting::DefaultHeaders().Contains("absent"));
  HttpSetting::ModifyDefaultHeader("os", "ios");
  // The log joins its parts without spaces: the name, "temp" and the old value, then in a second
  // entry the name, "value" and the new value.
  EXPECT_TRUE(log.Contains(
      "HttpManager.ModifyDefaultHeader has already add header with name ostemp android"));
  EXPECT_TRUE(
      log.Contains("HttpManager.ModifyDefaultHeader has already add header with name osvalue ios"));

  // Cleared so that the zero below covers just the SetDefaultHeader calls, which replace in place
  // or append without logging.
  log.Clear();
  HttpSetting::SetDefaultHeader("channel", "c2");
  HttpSetting::SetDefaultHeader("brand", "Android");
  EXPECT_EQ(log.Records().size(), 0u);
  EXPECT_EQ(HttpSetting::GetDefaultHeaders(),
            (StringPairs{{"os", "ios"}, {"channel", "c2"}, {"brand", "Android"}}));

  HttpSetting::DeleteDefaultHeader("channel");
  // Deleting an unknown name changes nothing.
  HttpSetting::DeleteDefaultHeader("never");
  EXPECT_EQ(HttpSetting::GetDefaultHeaders(), (StringPairs{{"os", "ios"}, {"brand", "Android"}}));
}

}  // namespace
}  // namespace Game
