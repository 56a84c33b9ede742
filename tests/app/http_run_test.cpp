// A script reaching a real local back end through the runner: GameHttpLua
// requests on the wire, answers and error codes back in the script.
#include <gtest/gtest.h>

#include <string>

#include "support/http_test_server.h"
#include "support/process.h"

namespace {

using gh::test::HttpRecord;
using gh::test::HttpReply;
using gh::test::HttpTestServer;
using gh::test::RunProcess;
using gh::test::TempDir;
using namespace std::chrono_literals;

// The script starts five requests that finish in any order. record() collects one line for each,
// and the fifth sorts them, prints them and quits, so the counter "pending" must equal the number
// of requests: one too many and the script would never quit. The malformed URL is not counted,
// because it is refused during the call itself.
TEST(RunnerHttp, ScriptCallsTheBackEndAndGetsEveryOutcome) {
  // The path selects the outcome. /shop/pay sends the request body back, so the script's output
  // also shows how the form was encoded. /stall is paired with a time limit of 1 in the script,
  // which turns the missing answer into an error.
  HttpTestServer server([](const HttpRecord& r) {
    if (r.Path() == "/user/server") return HttpReply{200, R"({"server":"s1"})"};
    if (r.Path() == "/shop/pay") return HttpReply{200, "paid:" + r.body, "text/plain"};
    if (r.Path() == "/broken") return HttpReply{500, "no"};
    if (r.Path() == "/stall") return HttpReply::Stall();
    return HttpReply{};
  });
  // A port nobody listens on gives a refused connection. It is passed as a complete URL, so it
  // does not go to the default server set before.
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(gh::test::UnusedLoopbackPort()) + "/";
  TempDir patch, data;
  patch.Write("main.lua", R"(
local HttpSetting, GameHttpLua, HttpErrorCode = Game.HttpSetting, Game.GameHttpLua, Game.HttpErrorCode
function main()
  HttpSetting.SetDefaultRequestUrl(")" +
                              server.Url("/") + R"(")
  -- Start-up added the device and channel headers; this test looks at one default only.
  for _, name in ipairs({"app_version", "sysV", "sysM", "brand", "channel", "channelId", "lang"}) do
    HttpSetting.DeleteDefaultHeader(name)
  end
  HttpSetting.SetDefaultHeader("os", "android")
  local results, pending = {}, 5
  local function record(line)
    results[#results + 1] = line
    pending = pending - 1
    if pending == 0 then
      table.sort(results)
      for _, r in ipairs(results) do print(r) end
      Engine.Application.Quit(0)
    end
  end
  local function failed(tag) return function(message, code) record(tag .. " error " .. code .. " " .. message) end end
  GameHttpLua.Get("/user/server", {q = "a&b=c#d"}, function(text) record("get " .. text) end, failed("get"))
  GameHttpLua.Post("/shop/pay", {item = "gold 1"}, function(text) record("post " .. text) end, failed("post"), {x = "1"}, 10)
  GameHttpLua.Get("/broken", nil, function(text) record("broken ok?") end, failed("broken"))
  GameHttpLua.Get("/stall", nil, nil, failed("stall"), nil, 1)
  GameHttpLua.Get(")" + refused +
                              R"(", nil, nil, failed("refused"))
  local ok, e = pcall(GameHttpLua.Get, "HTTP://upper.case/", nil, nil, function(m, c) print("url code " .. c) end)
  print("url raised " .. tostring(not ok) .. " " .. tostring(e):match("Invalid url: .*"))
end
)");
  // Runs without --fast, so time passes as the real server's does.
  auto r = RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--log-level", "warning"}, 60s,
                      {"GAMEHOST_DATA_DIR=" + data.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // One needle for both lines proves that the error callback ran before the call raised. With no
  // data, the query is the defaults followed by the merged defaults, hence "os=android" twice.
  EXPECT_NE(
      r.out.find(
          "url code 1\nurl raised true Invalid url: HTTP://upper.case/?os=android&os=android\n"),
      std::string::npos)
      << r.out;
  // The status line is handed to the script as the message, next to code 3.
  EXPECT_NE(r.out.find("broken error 3 HTTP/1.1 500 Internal Server Error\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("get {\"server\":\"s1\"}\n"), std::string::npos) << r.out;
  // The space in "gold 1" becomes %20, which gives gold%201. The form body holds the default once,
  // after the script's own field.
  EXPECT_NE(r.out.find("post paid:item=gold%201&os=android\n"), std::string::npos) << r.out;
  // For this line and the next only the code is fixed; the message after it is left open.
  EXPECT_NE(r.out.find("refused error 2 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("stall error 0 "), std::string::npos) << r.out;

  // The checks in the loop run only for requests that arrived. Without these flags an empty record
  // would pass.
  bool sawGet = false, sawPost = false;
  for (const HttpRecord& got : server.Requests()) {
    if (got.Path() == "/user/server") {
      sawGet = true;
      // Defaults, then the data with the defaults merged in; the value stays one parameter.
      EXPECT_EQ(got.Query(), "os=android&q=a%26b%3dc%23d&os=android");
    }
    if (got.Path() == "/shop/pay") {
      sawPost = true;
      // The default is sent as a header as well as in the body, beside the header given for this
      // call alone.
      EXPECT_EQ(got.Header("os"), "android");
      EXPECT_EQ(got.Header("x"), "1");
      EXPECT_EQ(got.Header("Content-Type"), "application/x-www-form-urlencoded");
    }
  }
  EXPECT_TRUE(sawGet);
  EXPECT_TRUE(sawPost);
}

}  // namespace
