// The web-request facility against a real HTTP server on 127.0.0.1.
#include "platform/web/web_requests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/engine/world.h"
#include "platform/web/web_request_pump.h"
#include "support/http_test_server.h"

namespace gh {
namespace {

using gh::test::HttpRecord;
using gh::test::HttpReply;
using gh::test::HttpTestServer;
using namespace std::chrono_literals;

// Copies by range, so NUL bytes in a body are kept and the length is right.
std::string Text(const WebRequest& request) {
  return std::string(request.downloadedBytes().begin(), request.downloadedBytes().end());
}

// Polls until the request is over or a real-time limit passes.
bool Complete(WebRequests& web, const WebRequestHandle& request,
              std::chrono::milliseconds limit = 5s) {
  // A steady clock, so a change of the system time cannot stretch or cut the limit.
  auto end = std::chrono::steady_clock::now() + limit;
  while (!request->finished() && std::chrono::steady_clock::now() < end) {
    // Wait only sleeps until there is network activity or 10 ms have passed; it is Poll that
    // finishes requests and runs their callbacks, so both are needed.
    web.Wait(10);
    web.Poll();
  }
  // False means the limit passed. Callers wrap this in ASSERT_TRUE, because the outcome checks
  // that follow mean little on an unfinished request.
  return request->finished();
}

WebOptions Limit(std::size_t bytes) {
  WebOptions options;
  options.maxResponseBytes = bytes;
  return options;
}

WebRequestHandle Get(const std::string& url) {
  return std::make_shared<WebRequest>(WebRequest::Method::Get, url);
}

TEST(WebRequests, GetDeliversTheAnswerOnlyThroughPoll) {
  HttpTestServer server([](const HttpRecord&) { return HttpReply{200, "hello", "text/plain"}; });
  WebRequests web;
  auto request = Get(server.Url("/a/b?x=1"));
  int calls = 0;
  // Runs inside Poll and must be handed the very object that was started, not a copy.
  request->OnCompleted([&](WebRequest& r) {
    ++calls;
    EXPECT_EQ(&r, request.get());
  });
  web.Start(request);
  EXPECT_EQ(calls, 0);  // never inside Start
  ASSERT_TRUE(Complete(web, request));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(request->isDone());
  EXPECT_FALSE(request->isNetworkError());
  EXPECT_FALSE(request->isHttpError());
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(Text(*request), "hello");
  EXPECT_EQ(server.LastRequest().method, "GET");
  EXPECT_EQ(server.LastRequest().target, "/a/b?x=1");
  // A finished request is dropped from the running set by the time its completion has been
  // delivered.
  EXPECT_EQ(web.RunningCount(), 0u);
}

TEST(WebRequests, HeadersThatCouldEndTheirLineAreNeverKept) {
  // Nothing is sent in this test: the setter itself refuses, so no server is needed.
  WebRequest request(WebRequest::Method::Post, "http://127.0.0.1/");
  // The CR LF would end this header's line and turn the rest of the value into a header of its
  // own.
  EXPECT_THROW(request.SetRequestHeader("a", "1\r\nX-Injected: yes"), std::invalid_argument);
  EXPECT_THROW(request.SetRequestHeader("a b", "1"), std::invalid_argument);
  // Tabs and bytes above 0x7F, here a two-byte UTF-8 letter, are allowed in values, and the name
  // may use dots, underscores and tildes.
  EXPECT_NO_THROW(request.SetRequestHeader("X-Ok_1.2~", "tab\tand \xc3\xa9"));
}

TEST(WebRequests, PostSendsHeadersInOrderAndTheRawBody) {
  HttpTestServer server;
  WebRequests web;
  auto request = std::make_shared<WebRequest>(WebRequest::Method::Post, server.Url("/p"));
  request->SetRequestHeader("os", "android");
  // An empty value must still put the header on the wire, so presence and value are checked
  // separately below.
  request->SetRequestHeader("empty", "");
  request->SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
  request->SetBody({'a', '=', '1'});
  web.Start(request);
  ASSERT_TRUE(Complete(web, request));
  const HttpRecord got = server.LastRequest();
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.body, "a=1");
  EXPECT_EQ(got.Header("os"), "android");
  EXPECT_TRUE(got.HasHeader("empty"));
  EXPECT_EQ(got.Header("empty"), "");
  EXPECT_EQ(got.Header("Content-Type"), "application/x-www-form-urlencoded");
  // With an Expect header the client could hold the body back until an interim 100 reply came,
  // which costs a delay on servers that do not send one.
  EXPECT_FALSE(got.HasHeader("Expect"));
  // Our headers keep their relative order on the wire.
  std::vector<std::string> ours;
  // The client adds headers of its own, such as Host, so only the three set here are compared.
  for (const auto& [name, value] : got.headers)
    if (name == "os" || name == "empty" || name == "Content-Type") ours.push_back(name);
  EXPECT_EQ(ours, (std::vector<std::string>{"os", "empty", "Content-Type"}));
}

TEST(WebRequests, PostWithoutBodyOrTypeSendsNeither) {
  HttpTestServer server;
  WebRequests web;
  auto request = std::make_shared<WebRequest>(WebRequest::Method::Post, server.Url("/p"));
  web.Start(request);
  ASSERT_TRUE(Complete(web, request));
  const HttpRecord got = server.LastRequest();
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.body, "");
  // The client must not make up a form content type that the caller never set.
  EXPECT_FALSE(got.HasHeader("Content-Type"));
  // The length is sent even when it is zero, so the server knows that no body follows.
  EXPECT_EQ(got.Header("Content-Length"), "0");
}

TEST(WebRequests, SequentialRequestsReuseOneConnection) {
  HttpTestServer server;
  WebRequests web;
  for (int i = 0; i < 5; ++i) {
    auto request = Get(server.Url("/n"));
    web.Start(request);
    // Each request ends before the next one starts, which leaves the connection idle and free to
    // be used again; overlapping requests could need more than one.
    ASSERT_TRUE(Complete(web, request));
    ASSERT_TRUE(request->isDone());
  }
  EXPECT_EQ(server.RequestCount(), 5u);
  EXPECT_EQ(server.ConnectionCount(), 1u);
}

TEST(WebRequests, OutcomeFlagsOfEachFailure) {
  // The path chooses the failure, so one server covers the answered and the stalled cases; the
  // refused and malformed URLs never reach it.
  HttpTestServer server([](const HttpRecord& r) {
    if (r.Path() == "/500") return HttpReply{500, "broken", "text/plain"};
    if (r.Path() == "/404") return HttpReply{404, "", "text/plain"};
    if (r.Path() == "/stall") return HttpReply::Stall();
    return HttpReply{};
  });
  WebRequests web;

  auto refused = Get("http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()) + "/");
  web.Start(refused);
  ASSERT_TRUE(Complete(web, refused));
  // isDone means that the request ran to an outcome, not that it succeeded: a refused connection
  // sets it together with the network error.
  EXPECT_TRUE(refused->isDone());
  EXPECT_TRUE(refused->isNetworkError());
  EXPECT_FALSE(refused->error().empty());

  auto failed = Get(server.Url("/500"));
  web.Start(failed);
  ASSERT_TRUE(Complete(web, failed));
  EXPECT_TRUE(failed->isDone());
  // A 500 is a complete answer, so it counts as an HTTP error only, and its status line and body
  // both stay readable.
  EXPECT_FALSE(failed->isNetworkError());
  EXPECT_TRUE(failed->isHttpError());
  EXPECT_EQ(failed->responseCode(), 500);
  EXPECT_EQ(failed->error(), "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(Text(*failed), "broken");

  auto missing = Get(server.Url("/404"));
  web.Start(missing);
  ASSERT_TRUE(Complete(web, missing));
  EXPECT_TRUE(missing->isHttpError());
  EXPECT_EQ(missing->responseCode(), 404);

  auto stalled = Get(server.Url("/stall"));
  // A time-out in seconds, well below the 5 s that Complete allows, so it is the request's own
  // limit that ends it.
  stalled->SetTimeout(0.3);
  web.Start(stalled);
  ASSERT_TRUE(Complete(web, stalled));
  // A time-out is the one outcome here that leaves all three flags false. finished() is true all
  // the same, so callers have to look at the error text to recognise it.
  EXPECT_FALSE(stalled->isDone());  // cut off by its time-out
  EXPECT_FALSE(stalled->isNetworkError());
  EXPECT_FALSE(stalled->isHttpError());
  EXPECT_NE(stalled->error().find("timed out"), std::string::npos) << stalled->error();

  auto malformed = Get("http://");
  // A URL without a host does not make Start throw; the failure arrives through Poll like the
  // others.
  web.Start(malformed);
  ASSERT_TRUE(Complete(web, malformed));
  EXPECT_TRUE(malformed->isNetworkError());
}

TEST(WebRequests, AnswersAboveTheSizeLimitFail) {
  HttpTestServer server([](const HttpRecord& r) {
    HttpReply reply{200, std::string(5000, 'x'), "text/plain"};
    // A chunked reply announces no length, so the limit has to be enforced by counting bytes as
    // they arrive; a sized one could be refused from its header.
    reply.chunked = r.Path() == "/chunked";
    return reply;
  });
  WebRequests web(Limit(4096));
  for (const char* path : {"/sized", "/chunked"}) {
    auto request = Get(server.Url(path));
    web.Start(request);
    ASSERT_TRUE(Complete(web, request)) << path;
    EXPECT_TRUE(request->isDone()) << path;
    EXPECT_TRUE(request->isNetworkError()) << path;
    EXPECT_EQ(request->error(), "Response larger than 4096 bytes") << path;
    // What had arrived before the limit was hit is thrown away, so a caller never sees a truncated
    // body.
    EXPECT_TRUE(request->downloadedBytes().empty()) << path;
  }
  // At the limit is fine.
  WebRequests roomy(Limit(5000));
  auto request = Get(server.Url("/chunked"));
  roomy.Start(request);
  ASSERT_TRUE(Complete(roomy, request));
  EXPECT_FALSE(request->isNetworkError());
  EXPECT_EQ(request->downloadedBytes().size(), 5000u);
}

TEST(WebRequests, RedirectsAreFollowedUpToTheLimit) {
  HttpTestServer server([](const HttpRecord& r) {
    // The Location is only a path and has to be resolved against the address of the server that
    // sent it.
    if (r.Path() == "/moved") return HttpReply{302, "", "text/plain", {{"Location", "/target"}}};
    if (r.Path() == "/loop") return HttpReply{302, "", "text/plain", {{"Location", "/loop"}}};
    if (r.Path() == "/to-file")
      return HttpReply{302, "", "text/plain", {{"Location", "file:///etc/hostname"}}};
    return HttpReply{200, "arrived", "text/plain"};
  });
  WebRequests web;
  auto moved = Get(server.Url("/moved"));
  web.Start(moved);
  ASSERT_TRUE(Complete(web, moved));
  EXPECT_TRUE(moved->isDone());
  EXPECT_EQ(Text(*moved), "arrived");

  auto loop = Get(server.Url("/loop"));
  web.Start(loop);
  ASSERT_TRUE(Complete(web, loop));
  // Running out of redirects counts as a network error, although each single answer was valid
  // HTTP.
  EXPECT_TRUE(loop->isNetworkError());
  EXPECT_EQ(server.RequestCount(), 2u + 1u + 5u);  // moved + target, the loop and its 5 redirects

  // A file URL works when it is requested directly, as the last test here does, but a redirect to
  // one must fail, or a remote answer could make the host read local files.
  auto toFile = Get(server.Url("/to-file"));
  web.Start(toFile);
  ASSERT_TRUE(Complete(web, toFile));
  EXPECT_TRUE(toFile->isNetworkError());
}

TEST(WebRequests, ARequestCanBeStartedAgainFromItsOwnCompletion) {
  HttpTestServer server;
  WebRequests web;
  auto request = Get(server.Url("/again"));
  int completions = 0;
  // A std::function and not auto, because the lambda passes itself on by name. It captures by
  // reference, so it and the request must outlive the polling.
  std::function<void(WebRequest&)> again = [&](WebRequest&) {
    if (++completions < 3) {
      // Registered again for each run, since a callback serves one completion. Start is then
      // called from inside Poll, which must cope with a new transfer while it is delivering an old
      // one.
      request->OnCompleted(again);
      web.Start(request);
    }
  };
  request->OnCompleted(again);
  web.Start(request);
  auto end = std::chrono::steady_clock::now() + 5s;
  // Loops on the count and not on finished(), because the same request object is restarted in
  // between.
  while (completions < 3 && std::chrono::steady_clock::now() < end) {
    web.Wait(10);
    web.Poll();
  }
  EXPECT_EQ(completions, 3);
  EXPECT_EQ(server.RequestCount(), 3u);

  auto running = Get(server.Url("/twice"));
  web.Start(running);
  // Starting a request that is already running is refused without disturbing it: it still
  // completes below.
  EXPECT_THROW(web.Start(running), std::logic_error);
  EXPECT_THROW(web.Start(nullptr), std::invalid_argument);
  EXPECT_TRUE(Complete(web, running));
}

TEST(WebRequests, AbandonedWhenTheFacilityGoesAway) {
  // The server never answers, so the request cannot complete before the facility is destroyed.
  HttpTestServer server([](const HttpRecord&) { return HttpReply::Stall(); });
  bool called = false;
  auto request = Get(server.Url("/stall"));
  {
    // Scoped so that the facility dies first, while the request and the flag its callback writes
    // to live on.
    WebRequests web;
    request->OnCompleted([&](WebRequest&) { called = true; });
    web.Start(request);
    auto end = std::chrono::steady_clock::now() + 5s;
    // Waits until the server has seen the request, so that the facility is destroyed in the middle
    // of a transfer and not before it connected.
    while (server.RequestCount() == 0 && std::chrono::steady_clock::now() < end) {
      web.Wait(10);
      web.Poll();
    }
    ASSERT_EQ(server.RequestCount(), 1u);
  }
  // Destruction neither runs the callback nor marks the request finished, so code that waits on
  // finished() must not outlast the facility.
  EXPECT_FALSE(called);
  EXPECT_FALSE(request->finished());
}

// A start routine waits on a request while the world ticks; the pump
// delivers the completion during Update on the frame thread.
Routine FetchTwice(WebRequests& web, std::string url, std::vector<std::string>& bodies) {
  // url is taken by value, since a reference to the caller's temporary would dangle once the
  // routine is suspended. web and bodies are references and have to outlive it.
  for (int i = 0; i < 2; ++i) {
    auto request = Get(url);
    web.Start(request);
    // Suspends until the request is over; the local handle lives in the coroutine frame and keeps
    // the request alive meanwhile.
    co_await WaitFor(request);
    bodies.push_back(Text(*request));
  }
}

TEST(WebRequests, RoutineWaitsForRequestsPumpedByTheWorld) {
  HttpTestServer server([](const HttpRecord&) { return HttpReply{200, "ok", "text/plain"}; });
  WebRequests web;
  World world;
  // The pump polls web during the world's update, which is why the loop below calls Wait and Tick
  // but never Poll.
  auto& pump = world.CreateGameObject("WebRequests").AddComponent<WebRequestPump>(web);
  std::vector<std::string> bodies;
  auto handle = pump.StartRoutine(FetchTwice(web, server.Url("/r"), bodies));
  auto end = std::chrono::steady_clock::now() + 5s;
  while (world.routines().IsRunning(handle) && std::chrono::steady_clock::now() < end) {
    // Ticks advance simulated time only, while the server needs real time; the short wait gives it
    // some and keeps the loop from spinning.
    web.Wait(5);
    world.Tick(1.0 / 60);
  }
  EXPECT_FALSE(world.routines().IsRunning(handle));
  EXPECT_EQ(bodies, (std::vector<std::string>{"ok", "ok"}));
}

}  // namespace
}  // namespace gh

namespace gh {
namespace {

// A file transfer ends inside Start's first step; Wait must not then block
// on a transfer that has nothing left to wake it.
TEST(WebRequests, WaitReturnsWhenAFinishedTransferAwaitsPoll) {
  const std::string path = ::testing::TempDir() + "web_requests_wait.txt";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("local", f);
    // Closing flushes the buffered text, so the transfer finds all five bytes.
    std::fclose(f);
  }
  WebRequests web;
  auto request = std::make_shared<WebRequest>(WebRequest::Method::Get, "file://" + path);
  web.Start(request);
  const auto before = std::chrono::steady_clock::now();
  // Twice the 10 s allowed below, so a Wait that blocks for its full time is clearly told apart
  // from one that returns early on a slow machine.
  web.Wait(20000);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  // One poll is enough, as the transfer is already over and only its delivery is outstanding.
  web.Poll();
  ASSERT_TRUE(request->finished());
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(std::string(request->downloadedBytes().begin(), request->downloadedBytes().end()),
            "local");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace gh
