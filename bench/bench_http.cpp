// Sequential GETs over one kept-alive loopback connection: the host's JSON
// front end (request object from the pool, URL and header building, the
// web facility's multi handle polled the way a frame loop would, JSON
// decoding, callbacks) against bare libcurl on a reused easy handle, in the
// same run and against the same server. The front end reports its time per
// request as a ratio to the bare figure ("vs_bare_curl"; 1.10 = 10% more).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <string>

#include "net/http/game_http.h"
#include "support/http_test_server.h"

namespace {

using Clock = std::chrono::steady_clock;

gh::test::HttpTestServer& Server() {
  static gh::test::HttpTestServer server([](const gh::test::HttpRecord&) {
    return gh::test::HttpReply{200, R"({"code":0,"msg":"ok"})"};
  });
  static const bool quiet = (server.SetRecording(false), true);
  (void)quiet;
  return server;
}

// Mean time of the bare runs with the most iterations (the measured ones,
// not Google Benchmark's estimation runs; repetitions run the bare ones first).
double bareNanosPerRequest = 0;
int bareRuns = 0;
benchmark::IterationCount bareIterations = 0;

void RecordBare(benchmark::IterationCount iterations, double perRequest) {
  if (iterations < bareIterations) return;
  if (iterations > bareIterations) {
    bareIterations = iterations;
    bareRuns = 0;
    bareNanosPerRequest = 0;
  }
  bareNanosPerRequest = (bareNanosPerRequest * bareRuns + perRequest) / (bareRuns + 1);
  ++bareRuns;
}

double NanosPerRequest(Clock::time_point start, benchmark::IterationCount iterations) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
         static_cast<double>(iterations);
}

void Report(benchmark::State& state, double perRequest) {
  state.counters["requests_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (bareNanosPerRequest > 0) state.counters["vs_bare_curl"] = perRequest / bareNanosPerRequest;
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void* user) {
  *static_cast<std::size_t*>(user) += size * count;
  return size * count;
}

void BM_BareCurlGet(benchmark::State& state) {
  const std::string url = Server().Url("/user/server?");
  CURL* easy = curl_easy_init();
  std::size_t received = 0;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
  curl_easy_perform(easy);  // connect outside the measurement
  auto start = Clock::now();
  for (auto _ : state) {
    if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("request failed");
  }
  const double perRequest = NanosPerRequest(start, state.iterations());
  RecordBare(state.iterations(), perRequest);
  benchmark::DoNotOptimize(received);
  curl_easy_cleanup(easy);
  Report(state, perRequest);
}
BENCHMARK(BM_BareCurlGet)->UseRealTime()->MinTime(2.0);

// The web facility alone: a fresh request object per GET, started and
// polled, no URL building, pooling or decoding.
void BM_WebRequestsGet(benchmark::State& state) {
  const std::string url = Server().Url("/user/server?");
  auto& web = gh::WebRequests::Default();
  auto once = [&] {
    auto request = std::make_shared<gh::WebRequest>(gh::WebRequest::Method::Get, url);
    web.Start(request);
    while (!request->finished()) {
      web.Wait(100);
      web.Poll();
    }
    if (!request->isDone() || request->isNetworkError()) state.SkipWithError("request failed");
  };
  once();
  auto start = Clock::now();
  for (auto _ : state) once();
  Report(state, NanosPerRequest(start, state.iterations()));
}
BENCHMARK(BM_WebRequestsGet)->UseRealTime()->MinTime(2.0);

void BM_GameHttpGet(benchmark::State& state) {
  gh::SetLogLevel(gh::LogLevel::Info);  // the runner's default: no per-request debug lines
  Game::HttpSetting::SetDefaultRequestUrl(Server().Url());
  auto& web = gh::WebRequests::Default();
  int answers = 0;
  auto onAnswer = [&answers](const Game::JObject& data) { answers += data.is_object(); };
  auto onError = [&state](const std::string& message, Game::HttpErrorCode) {
    state.SkipWithError(message.c_str());
  };
  auto once = [&] {
    const int before = answers;
    Game::GameHttp::Get(Game::HttpConfig::URI_UserServer, std::nullopt, onAnswer, onError, {});
    while (answers == before && !state.error_occurred()) {
      web.Wait(100);
      web.Poll();
    }
  };
  once();  // connect outside the measurement
  auto start = Clock::now();
  for (auto _ : state) once();
  Report(state, NanosPerRequest(start, state.iterations()));
}
BENCHMARK(BM_GameHttpGet)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
