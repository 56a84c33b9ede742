// The host front end against a real HTTP server on 127.0.0.1: what arrives
// on the wire, and every outcome a caller can see.
#include "net/http/game_http.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/http/http_test_util.h"
#include "platform/engine/world.h"
#include "platform/web/web_request_pump.h"
#include "support/http_test_server.h"

namespace Game {
namespace {

using gh::test::HttpRecord;
using gh::test::HttpReply;
using gh::test::HttpTestServer;
using test::HttpTest;
using test::PollUntil;

// What one request delivered to its callbacks.
struct Outcome {
  // Counts rather than flags, so a callback that runs twice fails the tests that expect exactly 1.
  int successes = 0;
  int errors = 0;
  JObject answer;
  std::string message;
  // Stays empty until an error arrives, so comparing it with a code also fails when no error was
  // delivered.
  std::optional<HttpErrorCode> code;

  // The callbacks keep a pointer to this Outcome, so it must stay alive and at the same address
  // until the request is over.
  GameHttp::SuccessCallback OnSuccess() {
    return [this](const JObject& data) {
      ++successes;
      answer = data;
    };
  }
  GameHttp::ErrorCallback OnError() {
    return [this](const std::string& text, HttpErrorCode c) {
      ++errors;
      message = text;
      code = c;
    };
  }
  // Turns true at the first callback of either kind, which is what Run waits for.
  bool over() const { return successes + errors > 0; }
};

// Walks the record in wire order and keeps the names listed in `among`. A header sent twice
// appears twice in the result, so one comparison checks presence, order and duplicates. Names
// match by exact case.
std::vector<std::string> Names(const HttpRecord& record, const std::vector<std::string>& among) {
  std::vector<std::string> names;
  for (const auto& [name, value] : record.headers)
    for (const auto& wanted : among)
      if (name == wanted) names.push_back(name);
  return names;
}

// The server is a member, so it outlives TearDown, where the base class waits for running requests
// to end.
class GameHttpTest : public HttpTest {
 protected:
  // The path picks the answer. Any path not listed gets a small JSON object with status 200, which
  // is the success case for most tests here.
  HttpTestServer server{[](const HttpRecord& r) {
    if (r.Path() == "/empty") return HttpReply{200, ""};
    if (r.Path() == "/500") return HttpReply{500, "{\"error\":1}"};
    if (r.Path() == "/stall") return HttpReply::Stall();
    if (r.Path() == "/html") return HttpReply{200, "<html></html>", "text/html"};
    if (r.Path() == "/array") return HttpReply{200, "[1,2,3]"};
    // 100,000 arrays inside each other with balanced brackets: correct JSON grammar, but deep
    // enough to strain a recursive parser.
    if (r.Path() == "/deep")
      return HttpReply{200, std::string(100'000, '[') + std::string(100'000, ']')};
    return HttpReply{200, R"({"code":0,"msg":"ok"})"};
  }};

  // The base SetUp clears the process-wide setting, so it has to run before the server's URL is
  // stored; the other way round the URL would be lost.
  void SetUp() override {
    HttpTest::SetUp();
    HttpSetting::SetDefaultRequestUrl(server.Url("/"));
  }

  // Sends one request through the front end and blocks until one of its callbacks has run, then
  // hands back what they recorded. `headers` are the caller's own, on top of the defaults.
  Outcome Run(bool post, std::string_view url, std::optional<StringMap> data,
              StringPairs headers = {}, int timeout = 0) {
    Outcome outcome;
    auto request = post ? GameHttp::Post(url, std::move(data), outcome.OnSuccess(),
                                         outcome.OnError(), headers, timeout)
                        : GameHttp::Get(url, std::move(data), outcome.OnSuccess(),
                                        outcome.OnError(), headers, timeout);
    // Waiting also drives the web facility, so the callbacks run inside this call while `outcome`
    // is still in place. Ten seconds leaves room for the stalled case with its time-out of 1.
    EXPECT_TRUE(PollUntil([&] { return outcome.over(); }, std::chrono::seconds(10))) << url;
    EXPECT_TRUE(request->finished());
    return outcome;
  }
};

// A POST without data still has a body: the default headers go out both as real headers and as
// form fields.
TEST_F(GameHttpTest, PostCarriesDefaultHeadersAsHeadersAndFields) {
  HttpSetting::AddDefaultHeader("os", "android");
  HttpSetting::AddDefaultHeader("channel", "c1");
  Outcome outcome = Run(true, HttpConfig::URI_ErrorReport, std::nullopt);
  ASSERT_EQ(outcome.successes, 1);
  EXPECT_EQ(outcome.answer["msg"], "ok");
  const HttpRecord got = server.LastRequest();
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.target, "/load/error");
  // With no data to merge into, the body is just the defaults in the order they were added.
  EXPECT_EQ(got.body, "os=android&channel=c1");
  EXPECT_EQ(got.Header("os"), "android");
  EXPECT_EQ(got.Header("channel"), "c1");
  // "x-extra" was not set and is listed to prove it is absent. Content-Type comes last because
  // encoding the body adds it after the defaults.
  EXPECT_EQ(Names(got, {"os", "channel", "x-extra", "Content-Type"}),
            (std::vector<std::string>{"os", "channel", "Content-Type"}));
  EXPECT_EQ(got.Header("Content-Type"), "application/x-www-form-urlencoded");
}

// The same name is settled differently in the two places: the body keeps the caller's "os", the
// headers keep the default one.
TEST_F(GameHttpTest, PostDataWinsInTheBodyDefaultsWinInTheHeaders) {
  HttpSetting::AddDefaultHeader("os", "android");
  HttpSetting::AddDefaultHeader("channel", "c1");
  gh::LogCapture log;
  // The path has no leading slash and one trailing slash; both are normalised, which gives the
  // target "/load/error" below.
  Outcome outcome = Run(true, "load/error/", StringMap{{"os", "mine"}, {"body", "a b&c=d"}},
                        {{"x-extra", "1"}, {"os", "ignored"}});
  ASSERT_EQ(outcome.successes, 1);
  const HttpRecord got = server.LastRequest();
  EXPECT_EQ(got.target, "/load/error");
  // The data keeps its order and its own "os"; "channel" is missing from it and is appended. The
  // value "a b&c=d" turns into a%20b%26c%3dd, so its "&" and "=" cannot split the field.
  EXPECT_EQ(got.body, "os=mine&body=a%20b%26c%3dd&channel=c1");
  EXPECT_EQ(got.Header("os"), "android");
  EXPECT_EQ(got.Header("x-extra"), "1");
  EXPECT_EQ(Names(got, {"os", "channel", "x-extra", "Content-Type"}),
            (std::vector<std::string>{"os", "channel", "x-extra", "Content-Type"}));
  // Exactly one warning: the refused extra header logs it, while merging the defaults into the
  // body adds none with this text.
  EXPECT_EQ(log.Count(gh::LogLevel::Warning, "has already add header with name os", "Http"), 1u);
}

TEST_F(GameHttpTest, GetCarriesEverythingEscapedInTheQuery) {
  HttpSetting::AddDefaultHeader("os", "android");
  HttpSetting::AddDefaultHeader("sysM", "Pixel 7");
  // "os" is both a default header and a data field, to show that a GET sends both. The value of
  // "v" holds "&", "=" and "#", which would alter the query if they went out unescaped.
  Outcome outcome = Run(false, HttpConfig::URI_CheckUpdate,
                        StringMap{{"v", "1&admin=1#x"}, {"os", "data"}}, {{"extra", "e"}});
  ASSERT_EQ(outcome.successes, 1);
  const HttpRecord got = server.LastRequest();
  EXPECT_EQ(got.method, "GET");
  EXPECT_EQ(got.Path(), "/index/check");
  // Defaults, extra headers with new names, then the data (not merged).
  EXPECT_EQ(got.Query(), "os=android&sysM=Pixel%207&extra=e&v=1%26admin%3d1%23x&os=data");
  EXPECT_FALSE(got.HasHeader("os"));  // GET headers travel in the query only
  EXPECT_FALSE(got.HasHeader("extra"));
  EXPECT_EQ(got.body, "");
}

// No data and an empty map give different URLs. Without data nothing follows the headers, whereas
// an empty map still counts as a last item and leaves its "&" behind.
TEST_F(GameHttpTest, GetWithoutAnythingEndsInAQuestionMark) {
  Run(false, "/plain", std::nullopt);
  EXPECT_EQ(server.LastRequest().target, "/plain?");
  HttpSetting::AddDefaultHeader("os", "android");
  Run(false, "/plain", StringMap{});
  EXPECT_EQ(server.LastRequest().target, "/plain?os=android&");
}

// An empty body with status 200 is a success with a null object, not a decode error.
TEST_F(GameHttpTest, EmptyAnswerIsNone) {
  Outcome outcome = Run(false, "/empty", std::nullopt);
  ASSERT_EQ(outcome.successes, 1);
  EXPECT_TRUE(outcome.answer.is_null());
}

TEST_F(GameHttpTest, EveryFailureReachesTheErrorCallbackWithItsCode) {
  // Nothing listens on this port, so the connection itself fails and no HTTP status exists.
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(gh::test::UnusedLoopbackPort()) + "/x";
  // One way to fail per row. The last three answer with status 200, so only decoding can turn them
  // into errors.
  struct Case {
    std::string url;
    int timeout;
    HttpErrorCode code;
    std::string message;  // "" when it comes from the engine
  } cases[] = {
      {refused, 0, HttpErrorCode::NetError, ""},
      {"/500", 0, HttpErrorCode::HttpError, "HTTP/1.1 500 Internal Server Error"},
      {"/stall", 1, HttpErrorCode::Timeout, ""},
      {"/html", 0, HttpErrorCode::DecodeError, "http response decode error"},
      {"/array", 0, HttpErrorCode::DecodeError, "http response decode error"},
      {"/deep", 0, HttpErrorCode::DecodeError, "http response decode error"},
  };
  // Each round captures its own log, so the count of 1 below concerns a single request.
  for (const auto& c : cases) {
    gh::LogCapture log;
    Outcome outcome = Run(false, c.url, std::nullopt, {}, c.timeout);
    EXPECT_EQ(outcome.successes, 0) << c.url;
    // Exactly one error callback and no success: a failure must not be reported twice.
    ASSERT_EQ(outcome.errors, 1) << c.url;
    EXPECT_EQ(outcome.code, c.code) << c.url;
    if (!c.message.empty()) {
      EXPECT_EQ(outcome.message, c.message) << c.url;
    } else {
      // The engine's own wording is not fixed here; it only has to say something.
      EXPECT_FALSE(outcome.message.empty()) << c.url;
    }
    // The log line is rebuilt from the delivered message and the code's name, so the log and the
    // callback must agree. For "/500" it contains " error: HTTP/1.1 500 Internal Server Error, "
    // and then the name of HttpError.
    EXPECT_EQ(
        log.Count(gh::LogLevel::Warning,
                  std::string(" error: ") + outcome.message + ", " + std::string(ToString(c.code)),
                  "Http"),
        1u)
        << c.url;
  }
}

TEST_F(GameHttpTest, AnswerAboveTheSizeLimitIsANetworkError) {
  auto& web = gh::WebRequests::Default();
  // The facility and its options are shared by the whole process, so the old options are saved
  // here and put back once the request is over. Otherwise later tests would run with the 1000-byte
  // limit.
  const gh::WebOptions saved = web.options();
  gh::WebOptions small = saved;
  small.maxResponseBytes = 1000;
  web.SetOptions(small);
  // The body is 5008 bytes: 5000 letters and 8 characters of JSON around them. It is valid JSON,
  // so the size is the only reason to fail.
  server.SetHandler([](const HttpRecord&) {
    return HttpReply{200, "{\"a\":\"" + std::string(5000, 'x') + "\"}"};
  });
  Outcome outcome = Run(false, "/big", std::nullopt);
  web.SetOptions(saved);
  EXPECT_EQ(outcome.code, HttpErrorCode::NetError);
  EXPECT_EQ(outcome.message, "Response larger than 1000 bytes");
}

// A URL without an accepted scheme is reported twice, first through the error callback and then as
// an exception with the same text, and nothing is sent.
TEST_F(GameHttpTest, InvalidUrlCallsBackThenThrows) {
  struct Case {
    std::string defaultUrl;
    std::string url;
  } cases[] = {
      {"", "/user/server"},           // relative without a default URL
      {"", "HTTP://127.0.0.1/x"},     // the scheme check is case-sensitive
      {"api.example", "user/server"}  // the default URL itself has no scheme
  };
  for (const auto& c : cases) {
    HttpSetting::SetDefaultRequestUrl(c.defaultUrl);
    // The pool is shared by the process and may already hold objects from earlier tests, so the
    // check below is relative to this count.
    const std::size_t idle = GameHttp::IdleCount();
    Outcome outcome;
    try {
      GameHttp::Get(c.url, std::nullopt, outcome.OnSuccess(), outcome.OnError(), {});
      ADD_FAILURE() << "no exception for " << c.url;
    } catch (const InvalidUrlException& e) {
      // The message was filled in before the throw, so it can be compared inside the handler.
      EXPECT_EQ(std::string(e.what()), outcome.message);
    }
    ASSERT_EQ(outcome.errors, 1) << c.url;
    EXPECT_EQ(outcome.code, HttpErrorCode::URLError);
    // The text holds the resolved URL with the "?" of a GET. For the last case that is "Invalid
    // url: api.example/user/server?".
    EXPECT_EQ(outcome.message, "Invalid url: " + GameHttp::GetUrl(c.url) + "?");
    // A pool that was empty gains the object made for this call, giving 1. A pool that had objects
    // lends one and gets it back, so its count is unchanged.
    EXPECT_EQ(GameHttp::IdleCount(), std::max<std::size_t>(idle, 1))
        << "the object went back to the pool";
  }
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(GameHttpTest, RequestObjectsAreClearedAndReused) {
  GameHttp& front = GameHttp::Instance();
  HttpSetting::AddDefaultHeader("os", "android");
  Outcome first;
  // GetHttp prepares the object without sending, which lets the test keep a reference and look at
  // it after the request is over.
  auto http =
      front.GetHttp(false, "/a", StringMap{{"k", "v"}}, first.OnSuccess(), first.OnError(), {});
  auto request = http->Send(0);
  ASSERT_TRUE(PollUntil([&] { return first.over(); }));
  EXPECT_EQ(first.successes, 1);
  // Completion empties the object, so headers, data and captured callbacks of one request cannot
  // reach the next one that uses it.
  EXPECT_TRUE(http->Headers.empty());
  EXPECT_FALSE(http->Data.has_value());
  EXPECT_TRUE(http->OnSuccess.empty());
  EXPECT_TRUE(http->OnError.empty());
  EXPECT_TRUE(http->OnCompleted.empty());
  EXPECT_EQ(http->requestedUrl, server.Url("/a?os=android&k=v"));  // kept for the log

  Outcome second;
  auto again = front.GetHttp(true, "/b", std::nullopt, second.OnSuccess(), nullptr, {});
  // With other objects idle from earlier tests, this holds because the object returned last is
  // handed out first.
  EXPECT_EQ(again, http);  // taken from the pool
  // Only the current defaults are present; nothing of the first request is left.
  EXPECT_EQ(again->Headers, (StringMap{{"os", "android"}}));
  again->Send(0);
  ASSERT_TRUE(PollUntil([&] { return second.over(); }));
  EXPECT_EQ(first.successes, 1);  // the first request's callbacks are gone
  EXPECT_EQ(second.successes, 1);
}

TEST_F(GameHttpTest, AtMostTwentyIdleObjects) {
  int answers = 0;
  std::vector<gh::WebRequestHandle> requests;
  // Nothing polls inside this loop, so no request completes and all 25 need an object of their own
  // at the same time.
  for (int i = 0; i < 25; ++i)
    requests.push_back(GameHttp::Get("/n", std::nullopt, [&](const JObject&) { ++answers; }));
  ASSERT_TRUE(PollUntil([&] { return answers == 25; }, std::chrono::seconds(10)));
  // All 25 objects come back, but the pool stops at MaxIdle and does not keep the rest.
  EXPECT_EQ(GameHttp::IdleCount(), GameHttp::MaxIdle);
  // Steady traffic takes from the pool instead of making new objects.
  for (int i = 0; i < 3; ++i) {
    GameHttp::Get("/n", std::nullopt, [&](const JObject&) { ++answers; });
    // The object is out of the pool from the call until its answer is delivered, so the count is
    // one lower in between.
    EXPECT_EQ(GameHttp::IdleCount(), GameHttp::MaxIdle - 1);
    // 25 answers came from the first batch, so round i ends at 25 + i + 1: 26, 27, then 28.
    ASSERT_TRUE(PollUntil([&] { return answers == 26 + i; }));
    EXPECT_EQ(GameHttp::IdleCount(), GameHttp::MaxIdle);
  }
}

TEST_F(GameHttpTest, ThrowingCallbackStillCompletesTheRequest) {
  const std::size_t before = GameHttp::IdleCount();
  bool called = false;
  gh::LogCapture log;
  GameHttp::Get("/x", std::nullopt, [&](const JObject&) {
    called = true;
    throw std::runtime_error("callback broke");
  });
  // `called` is set before the throw, so it alone does not show that the clean-up is done; the
  // running count must reach zero as well.
  ASSERT_TRUE(PollUntil([&] { return called && gh::WebRequests::Default().RunningCount() == 0; }));
  EXPECT_TRUE(log.Contains("callback broke"));
  // The object returns to the pool although the callback threw. An empty pool ends with 1, any
  // other with the count it had.
  EXPECT_EQ(GameHttp::IdleCount(), std::max<std::size_t>(before, 1));
}

TEST_F(GameHttpTest, StartRoutineWaitsOnTheHandle) {
  gh::World world;
  auto& pump = world.CreateGameObject("WebRequests").AddComponent<gh::WebRequestPump>();
  std::vector<std::string> steps;
  // The captures belong to the lambda object, not to the coroutine, so `routine` must stay alive
  // until the coroutine ends. `answer` and `request` live in the coroutine's own frame and survive
  // the suspension.
  auto routine = [&]() -> gh::Routine {
    steps.push_back("send");
    JObject answer;
    auto request = GameHttp::Get(
        HttpConfig::URI_BeforeloginGameConfig, std::nullopt,
        [&](const JObject& data) { answer = data; }, 20);
    co_await gh::WaitFor(request);
    // The callback has filled `answer` before the routine resumes; recording "ok" here proves that
    // order.
    steps.push_back(answer.value("msg", "none"));
  };
  auto handle = pump.StartRoutine(routine());
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The loop waits and ticks but does not call Poll itself, so the answer has to be delivered
  // through the world that holds the pump. The clock bounds the loop in case the routine hangs.
  while (world.routines().IsRunning(handle) && std::chrono::steady_clock::now() < end) {
    gh::WebRequests::Default().Wait(5);
    world.Tick(1.0 / 60);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"send", "ok"}));
  EXPECT_EQ(server.LastRequest().Path(), "/Beforelogin/gameConfig");
}

}  // namespace
}  // namespace Game
