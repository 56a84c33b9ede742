// URL resolution and the GET query string, without a network.
#include <gtest/gtest.h>

#include "net/http/game_http.h"
#include "net/http/http_test_util.h"

namespace Game {
namespace {

using test::HttpTest;
using Manager = HttpManagerBase<StringMap, JObject>;

// GetUrl reads the process-wide default URL, so each test needs the cleared setting of the base
// fixture.
class HttpUrlTest : public HttpTest {};

TEST_F(HttpUrlTest, RelativePathsJoinTheDefaultUrl) {
  EXPECT_EQ(Manager::GetUrl("/user/server"), "/user/server");  // no default URL: unchanged
  // The default is stored without its trailing slash, and joining puts exactly one slash between
  // it and the path.
  HttpSetting::SetDefaultRequestUrl("http://back.end/api/");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/user/server/", "http://back.end/api/user/server"},
      {"user/server", "http://back.end/api/user/server"},
      {"user/server/", "http://back.end/api/user/server"},
      {"", "http://back.end/api/"},
      {"/", "http://back.end/api/"},
      {"http://other/x/", "http://other/x/"},
      {"HTTPS://Other/X", "HTTPS://Other/X"},  // absolute, kept in its own case
      {"ftp://files/a", "http://back.end/api/ftp://files/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Manager::GetUrl(c.in), c.out) << c.in;
}

TEST_F(HttpUrlTest, AcceptedSchemesAreCaseSensitive) {
  for (const char* ok : {"http://a", "https://a", "ftp://a", "file:///a", "http://"})
    EXPECT_TRUE(IsValidHttpUrl(ok)) << ok;
  for (const char* bad :
       {"HTTP://a", "Https://a", "/relative", "", "http:/a", "mailto:x", " http://a"})
    EXPECT_FALSE(IsValidHttpUrl(bad)) << bad;
}

TEST_F(HttpUrlTest, GetQueryString) {
  using Http = HttpBase<StringMap, JObject>;
  const auto* encoder = &HttpMapEncoder::Instance();
  auto http = std::make_shared<Http>();

  // The first argument selects POST, so false makes a GET. A GET ends in "?" even when nothing
  // follows.
  http->Set(false, "http://h/p", encoder, nullptr);
  EXPECT_EQ(http->GenerateUrl(), "http://h/p?");  // no headers, no data

  http->AddHeader("os", "android");
  http->AddHeader("channel", "c 1");
  // Headers go into the query in the order they were added, with their values escaped; without
  // data there is no trailing "&".
  EXPECT_EQ(http->GenerateUrl(), "http://h/p?os=android&channel=c%201");
  http->SetData(StringMap{});
  EXPECT_EQ(http->GenerateUrl(),
            "http://h/p?os=android&channel=c%201&");  // empty data is the last item
  http->SetData(StringMap{{"id", "7"}, {"q", "a&b=c#d"}});
  EXPECT_EQ(http->GenerateUrl(), "http://h/p?os=android&channel=c%201&id=7&q=a%26b%3dc%23d");

  // Without an encoder the data is left out, but the "?" is still appended, even to a URL that
  // already has one.
  http->Set(false, "http://h/p?x=1", nullptr, nullptr);
  http->SetData(StringMap{{"ignored", "without an encoder"}});
  EXPECT_EQ(http->GenerateUrl(), "http://h/p?x=1?");  // a second "?"

  // For a POST the same header and data leave the URL unchanged, since they travel in the header
  // lines and the body.
  http->Set(true, "http://h/p", encoder, nullptr);
  http->AddHeader("os", "android");
  http->SetData(StringMap{{"id", "7"}});
  EXPECT_EQ(http->GenerateUrl(), "http://h/p");  // POST: the URL alone
}

TEST_F(HttpUrlTest, RepeatedHeaderKeepsTheFirstValueAndWarns) {
  gh::LogCapture log;
  auto http = std::make_shared<HttpBase<StringMap, JObject>>();
  // No encoder is needed, because nothing is sent or encoded. The URL matters, since the warning
  // names the request by it.
  http->Set(true, "http://h/p", nullptr, nullptr);
  http->AddHeader("os", "android");
  http->AddHeader("os", "ios");
  EXPECT_EQ(http->Headers, (StringMap{{"os", "android"}}));
  EXPECT_EQ(log.Count(gh::LogLevel::Warning,
                      "Request:http://h/p has already add header with name os", "Http"),
            1u);
}

}  // namespace
}  // namespace Game
