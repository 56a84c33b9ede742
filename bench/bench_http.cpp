// Sequential GETs over kept-alive loopback connections, against one server:
//   bare        libcurl alone, one reused easy handle (the baseline);
//   facility    the web facility: a request object per GET on the multi
//               handle, polled the way a frame loop would;
//   GameHttp    the host's JSON front end on top (pooled request object, URL
//               and query building, JSON decoding, callbacks).
// BM_Interleaved runs one GET of each kind per iteration and times each
// kind on its own, so the ratios ("facility_vs_bare", "gamehttp_vs_bare";
// 1.10 = 10% more time per request) compare requests made under the same
// machine load. The other benchmarks give each kind's throughput alone.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <memory>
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

std::size_t Discard(char*, std::size_t size, std::size_t count, void* user) {
  *static_cast<std::size_t*>(user) += size * count;
  return size * count;
}

// One reused easy handle, connected before the measurement.
class Bare {
 public:
  Bare() : url_(Server().Url("/user/server?")), easy_(curl_easy_init()) {
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &received_);
    Get();
  }
  ~Bare() { curl_easy_cleanup(easy_); }
  bool Get() { return curl_easy_perform(easy_) == CURLE_OK; }

 private:
  std::string url_;
  CURL* easy_;
  std::size_t received_ = 0;
};

class Facility {
 public:
  Facility() : url_(Server().Url("/user/server?")) { Get(); }
  bool Get() {
    auto& web = gh::WebRequests::Default();
    auto request = std::make_shared<gh::WebRequest>(gh::WebRequest::Method::Get, url_);
    web.Start(request);
    while (!request->finished()) {
      web.Wait(100);
      web.Poll();
    }
    return request->isDone() && !request->isNetworkError();
  }

 private:
  std::string url_;
};

class FrontEnd {
 public:
  FrontEnd() {
    gh::SetLogLevel(gh::LogLevel::Info);  // the runner's default: no per-request debug lines
    Game::HttpSetting::SetDefaultRequestUrl(Server().Url());
    Get();
  }
  bool Get() {
    auto& web = gh::WebRequests::Default();
    const int before = answers_;
    failed_ = false;
    Game::GameHttp::Get(
        Game::HttpConfig::URI_UserServer, std::nullopt,
        [this](const Game::JObject& data) { answers_ += data.is_object(); },
        [this](const std::string&, Game::HttpErrorCode) { failed_ = true; }, {});
    while (answers_ == before && !failed_) {
      web.Wait(100);
      web.Poll();
    }
    return !failed_;
  }

 private:
  int answers_ = 0;
  bool failed_ = false;
};

void Throughput(benchmark::State& state) {
  state.counters["requests_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BareCurlGet(benchmark::State& state) {
  Bare bare;
  for (auto _ : state)
    if (!bare.Get()) state.SkipWithError("request failed");
  Throughput(state);
}
BENCHMARK(BM_BareCurlGet)->UseRealTime()->MinTime(1.0);

void BM_WebRequestsGet(benchmark::State& state) {
  Facility facility;
  for (auto _ : state)
    if (!facility.Get()) state.SkipWithError("request failed");
  Throughput(state);
}
BENCHMARK(BM_WebRequestsGet)->UseRealTime()->MinTime(1.0);

void BM_GameHttpGet(benchmark::State& state) {
  FrontEnd front;
  for (auto _ : state)
    if (!front.Get()) state.SkipWithError("request failed");
  Throughput(state);
}
BENCHMARK(BM_GameHttpGet)->UseRealTime()->MinTime(1.0);

// One request of each kind per iteration; the reported time is for all three.
void BM_Interleaved(benchmark::State& state) {
  Bare bare;
  Facility facility;
  FrontEnd front;
  Clock::duration bareTime{}, facilityTime{}, frontTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    bool ok = bare.Get();
    auto t1 = Clock::now();
    ok = facility.Get() && ok;
    auto t2 = Clock::now();
    ok = front.Get() && ok;
    auto t3 = Clock::now();
    if (!ok) state.SkipWithError("request failed");
    bareTime += t1 - t0;
    facilityTime += t2 - t1;
    frontTime += t3 - t2;
  }
  const double bareNs = std::chrono::duration<double, std::nano>(bareTime).count();
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_ns"] = bareNs / n;
  state.counters["facility_vs_bare"] =
      std::chrono::duration<double, std::nano>(facilityTime).count() / bareNs;
  state.counters["gamehttp_vs_bare"] =
      std::chrono::duration<double, std::nano>(frontTime).count() / bareNs;
}
BENCHMARK(BM_Interleaved)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
