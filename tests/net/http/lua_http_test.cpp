// The scripts' side of the HTTP client: bindings, GameHttpLua against a real
// server on 127.0.0.1, and what reaches the script functions.
#include <gtest/gtest.h>

#include <string>

#include "net/http/game_http_lua.h"
#include "net/http/http_lua_table_encoder.h"
#include "net/http/http_test_util.h"
#include "platform/lua/lua_fixture.h"
#include "support/http_test_server.h"

namespace Game {
// Declared outside the unnamed namespace; inside it, this would be a different function with no
// definition to link to.
void RegisterHttpLua(gh::lua::Binder& b);

namespace {

using gh::test::HttpRecord;
using gh::test::HttpReply;
using gh::test::HttpTestServer;
using test::PollUntil;

// The base fixture supplies the Lua state and the helpers to run and evaluate scripts. It is not
// an HttpTest, so the clearing and the wait for running requests are repeated here.
class LuaHttpTest : public gh::lua::testing::LuaTest {
 protected:
  HttpTestServer server{[](const HttpRecord& r) {
    if (r.Path() == "/empty") return HttpReply{200, ""};
    if (r.Path() == "/500") return HttpReply{500, "no"};
    if (r.Path() == "/stall") return HttpReply::Stall();
    return HttpReply{200, R"({"code":0,"name":"caf\u00e9"})"};
  }};

  // Clears the setting before the script stores the server's URL, then gives the bound types short
  // global names. `calls` is the table where script callbacks leave their results for the C++ side
  // to read.
  void SetUp() override {
    test::ResetHttpSetting();
    gh::lua::Binder b(state_);
    RegisterHttpLua(b);
    Run("HttpSetting = Game.HttpSetting; HttpErrorCode = Game.HttpErrorCode; GameHttpLua = "
        "Game.GameHttpLua");
    Run("HttpSetting.SetDefaultRequestUrl('" + server.Url("/") + "')");
    Run("calls = {}");
  }
  // Waits first, because a request still running could call back into a Lua state that is about to
  // go away.
  void TearDown() override {
    PollUntil([] { return gh::WebRequests::Default().RunningCount() == 0; });
    test::ResetHttpSetting();
  }

  // Polls until the script's `calls` table holds `count` entries.
  bool WaitCalls(int count) {
    // Accepts more entries than asked for, so a surplus call does not look like a hang; tests that
    // need an exact number check it themselves.
    return PollUntil([&] { return Eval<int>("#calls") >= count; }, std::chrono::seconds(10));
  }
};

TEST_F(LuaHttpTest, SettingFromScripts) {
  // Expected result: the second "os" is ignored, "channel" becomes "c2", and "brand" is added and
  // removed again.
  Run(R"(
    HttpSetting.SetDefaultRequestUrl("http://a/b/")
    HttpSetting.AddDefaultHeader("os", "android")
    HttpSetting.AddDefaultHeader("channel", "c1")
    HttpSetting.AddDefaultHeader("os", "again")
    HttpSetting.ModifyDefaultHeader("channel", "c2")
    HttpSetting.SetDefaultHeader("brand", "Android")
    HttpSetting.DeleteDefaultHeader("brand")
  )");
  EXPECT_EQ(HttpSetting::DefaultRequestUrl(), "http://a/b");
  EXPECT_EQ(HttpSetting::GetDefaultHeaders(), (StringPairs{{"os", "android"}, {"channel", "c2"}}));
  EXPECT_EQ(Eval<std::string>("HttpSetting.DefaultRequestUrl"), "http://a/b");
  // Scripts get the list as an array of Key and Value pairs, so the order of the headers survives,
  // which a plain Lua table would not promise.
  EXPECT_EQ(Eval<std::string>(
                "(function() local t = {} for i, p in ipairs(HttpSetting.GetDefaultHeaders()) do "
                "t[#t + 1] = p.Key .. '=' .. p.Value end return table.concat(t, ',') end)()"),
            "os=android,channel=c2");
  // The map itself is read by header name instead.
  EXPECT_EQ(Eval<std::string>("HttpSetting.DefaultHeaders.channel"), "c2");

  // Written directly: kept as given, the map replaced.
  Run("HttpSetting.DefaultRequestUrl = 'http://c/d/'");
  // Assigning the property skips the slash removal that SetDefaultRequestUrl does.
  EXPECT_EQ(HttpSetting::DefaultRequestUrl(), "http://c/d/");
  Run("HttpSetting.DefaultHeaders = {sysM = 'Pixel'}");
  // "os" and "channel" are gone: the assignment does not merge.
  EXPECT_EQ(HttpSetting::GetDefaultHeaders(), (StringPairs{{"sysM", "Pixel"}}));
}

// Scripts may hold these as plain numbers, so the values must not shift. Success is 5 and 0 is
// Timeout, so 0 cannot be read as "no error".
TEST_F(LuaHttpTest, ErrorCodesByName) {
  EXPECT_EQ(Eval<int>("HttpErrorCode.Timeout"), 0);
  EXPECT_EQ(Eval<int>("HttpErrorCode.URLError"), 1);
  EXPECT_EQ(Eval<int>("HttpErrorCode.NetError"), 2);
  EXPECT_EQ(Eval<int>("HttpErrorCode.HttpError"), 3);
  EXPECT_EQ(Eval<int>("HttpErrorCode.DecodeError"), 4);
  EXPECT_EQ(Eval<int>("HttpErrorCode.Success"), 5);
  // A value made from a number must equal the named one, as scripts compare the two.
  EXPECT_TRUE(Eval<bool>("HttpErrorCode.IntToEnum(3) == HttpErrorCode.HttpError"));
  // The callback kind of HTTP errors, for host operations that take one.
  Run("seen = nil; cb = System.Action_string_HttpErrorCode(function(m, c) seen = m .. c end)");
  // Checks that the delegate can be created from a function; it is not called here.
  EXPECT_TRUE(Eval<bool>("cb ~= nil"));
}

TEST_F(LuaHttpTest, GetSuccessDeliversTheText) {
  Run(R"(
    GameHttpLua.Get("/user/server", {id = 7}, function(text) calls[#calls + 1] = text end,
                    function(m, c) calls[#calls + 1] = "error " .. m end)
  )");
  ASSERT_TRUE(WaitCalls(1));
  EXPECT_EQ(Eval<std::string>("calls[1]"), R"({"code":0,"name":"caf\u00e9"})");
  // The number 7 is turned into text for the query.
  EXPECT_EQ(server.LastRequest().target, "/user/server?id=7");
  // One entry means the error function did not run as well.
  EXPECT_EQ(Eval<int>("#calls"), 1);

  // The type is recorded to show that an empty body arrives as an empty string and not as nil,
  // unlike the null object the host front end delivers.
  Run(R"(GameHttpLua.Get("/empty", nil, function(text) calls[#calls + 1] = type(text) .. ":" .. text end))");
  ASSERT_TRUE(WaitCalls(2));
  EXPECT_EQ(Eval<std::string>("calls[2]"), "string:");
}

// On this side the defaults are merged into the data, and a GET also writes its headers into the
// query, so each default appears once from either source.
TEST_F(LuaHttpTest, ScriptGetCarriesTheDefaultsTwice) {
  HttpSetting::AddDefaultHeader("os", "android");
  HttpSetting::AddDefaultHeader("channel", "c1");
  Run(R"(GameHttpLua.Get("/q", nil, function(text) calls[#calls + 1] = text end))");
  ASSERT_TRUE(WaitCalls(1));
  // The first pair comes from the headers, the second from the data, although the script passed
  // nil for it.
  EXPECT_EQ(server.LastRequest().Query(), "os=android&channel=c1&os=android&channel=c1");

  // Data the script gave wins in the data part; extra headers follow the defaults.
  Run(R"(GameHttpLua.Get("/q", {os = "mine"}, function(text) calls[#calls + 1] = text end, nil, {x = "1 2"}))");
  ASSERT_TRUE(WaitCalls(2));
  // Header part: both defaults, then x with its space escaped. Data part: the script's "os" stays
  // "mine", and only the missing "channel" is filled in.
  EXPECT_EQ(server.LastRequest().Query(), "os=android&channel=c1&x=1%202&os=mine&channel=c1");
}

TEST_F(LuaHttpTest, PostSendsAFormWithNumbersAndBooleansAsText) {
  HttpSetting::AddDefaultHeader("os", "android");
  // A table has no text form, so the field `skip` is left out of the body. The 10 directly after
  // the function is the time-out of the short form.
  Run(R"(GameHttpLua.Post("/load/error", {n = 5, f = 1.5, b = true, skip = {}}, function(text) calls[#calls + 1] = text end, 10))");
  ASSERT_TRUE(WaitCalls(1));
  const HttpRecord got = server.LastRequest();
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.Header("os"), "android");
  EXPECT_EQ(got.Header("Content-Type"), "application/x-www-form-urlencoded");
  // Table traversal order is Lua's; compare the fields as a set.
  std::vector<std::string> fields;
  std::string body = got.body;
  // Splits at each "&". The test uses <= so that a trailing "&" would yield an empty last field
  // and fail the comparison; after the last field, start is one past the size and the loop ends.
  for (size_t start = 0; start <= body.size();) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    fields.push_back(body.substr(start, end - start));
    start = end + 1;
  }
  std::sort(fields.begin(), fields.end());
  // Sorted by text, so the expected list is in alphabetical order. "os" is the default header,
  // merged in as a field.
  EXPECT_EQ(fields, (std::vector<std::string>{"b=true", "f=1.5", "n=5", "os=android"}));
  EXPECT_EQ(fields.size(), 4u);
}

TEST_F(LuaHttpTest, ThousandsOfHeadersFromAScriptAllArrive) {
  // Default headers from a table with keys whose texts repeat (2 and "2"),
  // and a request's own headers from an array.
  Run(R"(local defaults = {} for i = 1, 3000 do defaults["d" .. i] = "x" .. i end
         defaults[2], defaults["2"] = "number", "number"
         HttpSetting.DefaultHeaders = defaults)");
  // 3000 "d" names plus one: the keys 2 and "2" have the same text and end up as a single header.
  EXPECT_EQ(HttpSetting::DefaultHeaders().size(), 3001u);
  EXPECT_EQ(*HttpSetting::DefaultHeaders().Find("d3000"), "x3000");
  // Removes the large set so that the next request carries only its own headers.
  HttpSetting::DefaultHeaders().Clear();
  Run(R"(local extra = {} for i = 1, 400 do extra[i] = "v" .. i end
         GameHttpLua.Post("/load/error", {}, function(text) calls[#calls + 1] = text end, nil, extra, 10))");
  ASSERT_TRUE(WaitCalls(1));
  const HttpRecord got = server.LastRequest();
  // An array's indices become the header names: extra[399] = "v399" arrives as header "399" with
  // the value "v399". The ends of the range are checked to show that none were cut off.
  for (const char* name : {"1", "2", "399", "400"})
    EXPECT_EQ(got.Header(name), std::string("v") + name) << name;
}

TEST_F(LuaHttpTest, FailuresReachTheErrorFunctionWithTheirCode) {
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(gh::test::UnusedLoopbackPort()) + "/";
  // A global function, because the calls below run as separate chunks and could not see a local
  // one.
  Run("function onError(m, c) calls[#calls + 1] = {m = m, c = c} end");
  Run("GameHttpLua.Get('" + refused + "', nil, nil, onError)");
  // A status of 500 must not reach the success function, whose 'wrong' entry would upset the code
  // lookup below.
  Run("GameHttpLua.Get('/500', nil, function() calls[#calls + 1] = 'wrong' end, onError)");
  // The long form, with empty places for headers not given; the last 1 is the time-out that ends
  // the stalled request.
  Run("GameHttpLua.Post('/stall', nil, nil, onError, nil, 1)");
  ASSERT_TRUE(WaitCalls(3));
  // Completion order is the network's; look the codes up.
  std::vector<int> codes;
  for (int i = 1; i <= 3; ++i) codes.push_back(Eval<int>("calls[" + std::to_string(i) + "].c"));
  // The answers come in no fixed order, so the codes are sorted before comparing.
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<int>{0, 2, 3}));  // Timeout, NetError, HttpError
  // Finds the entry of the HTTP error and compares its message with the status line; with no such
  // entry the function returns nothing.
  EXPECT_TRUE(
      Eval<bool>("(function() for _, e in ipairs(calls) do if e.c == HttpErrorCode.HttpError then "
                 "return e.m == 'HTTP/1.1 500 Internal Server Error' end end end)()"));
}

TEST_F(LuaHttpTest, InvalidUrlCallsTheErrorFunctionThenRaises) {
  // Assigned directly, so a relative path has nothing to join and stays without a scheme.
  Run("HttpSetting.DefaultRequestUrl = ''");
  // Only the end of the raised text is compared, which leaves room for anything Lua puts in front
  // of it.
  EXPECT_THAT(
      ErrorOf(
          "GameHttpLua.Get('/user/server', nil, nil, function(m, c) calls[#calls + 1] = c end)"),
      ::testing::EndsWith("Invalid url: /user/server?"));
  // The error function ran once before the raise, with code 1, URLError.
  EXPECT_EQ(Eval<int>("#calls"), 1);
  EXPECT_EQ(Eval<int>("calls[1]"), 1);
  // A table in place of the URL matches no form of Get, so the binding refuses the call itself.
  EXPECT_THAT(ErrorOf("GameHttpLua.Get({})"),
              ::testing::HasSubstr("invalid arguments to method: Game.GameHttpLua.Get"));
}

TEST_F(LuaHttpTest, TimeOutsAreSecondsRoundedUpAndMustBeFiniteAndNotNegative) {
  // Half a second is a time-out, not none: the stalled request ends with Timeout.
  Run("GameHttpLua.Get('/stall', nil, nil, function(m, c) calls[#calls + 1] = c end, nil, 0.5)");
  // No error function here, so this request adds no entry to `calls`; the wait for the running
  // count below covers it.
  Run("GameHttpLua.Get('/stall', nil, function() end, 0.25)");  // the short form too
  ASSERT_TRUE(WaitCalls(1));
  EXPECT_EQ(Eval<int>("calls[1]"), 0);
  // Both stalled requests must be over before the server's count is read, or a late one would
  // spoil the comparison at the end.
  ASSERT_TRUE(PollUntil([] { return gh::WebRequests::Default().RunningCount() == 0; }));

  // Refused before anything is sent; the call raises.
  const std::size_t before = server.RequestCount();
  // A negative number, NaN and both infinities: none of them can be turned into a whole number of
  // seconds to wait.
  for (const char* bad : {"-1", "0/0", "math.huge", "-math.huge"}) {
    SCOPED_TRACE(bad);
    EXPECT_THAT(ErrorOf(std::string("GameHttpLua.Get('/x', nil, nil, nil, nil, ") + bad + ")"),
                ::testing::HasSubstr("timeout must be a finite number of seconds, 0 or more"));
    // The short form, where the number follows the success function, has to make the same check.
    EXPECT_THAT(ErrorOf(std::string("GameHttpLua.Post('/x', nil, function() end, ") + bad + ")"),
                ::testing::HasSubstr("timeout must be a finite number of seconds"));
  }
  // Huge but finite: a request like any other (the limit is capped, not undefined).
  Run("GameHttpLua.Get('/x', nil, function(text) calls[#calls + 1] = 'big' end, nil, nil, 1e12)");
  ASSERT_TRUE(WaitCalls(2));
  EXPECT_EQ(Eval<std::string>("calls[2]"), "big");
  // Of all calls since the count was taken, only the one with 1e12 reached the server.
  EXPECT_EQ(server.RequestCount(), before + 1);
}

TEST_F(LuaHttpTest, PostHeadersThatCouldEndTheirLineAreRefusedAndNothingIsSent) {
  // Each row sets one default header that cannot be written as a header line, with the start of
  // the error it must cause.
  struct Case {
    const char* lua;  // a call that sets the header and posts
    const char* error;
  };
  // The doubled backslashes reach Lua as escapes, and Lua makes the real bytes; \127 is decimal,
  // the DEL character. Values fail on line breaks, NUL and DEL, names when they are empty or
  // contain a space or a colon.
  const Case cases[] = {
      {"HttpSetting.SetDefaultHeader('user', 'bob\\r\\nX-Injected: yes')",
       "Invalid header value for \"user\""},
      {"HttpSetting.SetDefaultHeader('v', 'a\\nContent-Length: 0')",
       "Invalid header value for \"v\""},
      {"HttpSetting.SetDefaultHeader('with space', '1')", "Invalid header name \"with space\""},
      {"HttpSetting.SetDefaultHeader('a:b', '1')", "Invalid header name \"a:b\""},
      {"HttpSetting.SetDefaultHeader('', '1')", "Invalid header name \"\""},
      {"HttpSetting.SetDefaultHeader('nul', 'a\\0b')", "Invalid header value for \"nul\""},
      {"HttpSetting.SetDefaultHeader('del', 'a\\127')", "Invalid header value for \"del\""},
  };
  const std::size_t before = server.RequestCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lua);
    // Without this, the bad header of an earlier row would still be set and could cause the
    // failure in place of the current one.
    test::ResetHttpSetting();
    Run("HttpSetting.SetDefaultRequestUrl('" + server.Url("/") + "')");
    Run(c.lua);
    Run("calls = {}");
    EXPECT_THAT(ErrorOf("GameHttpLua.Post('/p', {a = '1'}, nil, function(m, c) calls[#calls + 1] = "
                        "c .. ' ' .. m end)"),
                ::testing::HasSubstr(c.error));
    // The error function runs once although the call also raises, as with an invalid URL.
    ASSERT_EQ(Eval<int>("#calls"), 1);
    // The leading 1 is the code: a refused header is reported as URLError.
    EXPECT_THAT(Eval<std::string>("calls[1]"), ::testing::StartsWith("1 Invalid header"));
  }
  // Per-call headers are checked the same way; the secret value is never shown.
  test::ResetHttpSetting();
  Run("HttpSetting.SetDefaultRequestUrl('" + server.Url("/") + "')");
  // With no error function given, the raised error alone reports the refusal. It names the header
  // but leaves the value out.
  EXPECT_THAT(ErrorOf("GameHttpLua.Post('/p', nil, nil, nil, {token = 'secret\\r\\nX: 1'})"),
              ::testing::AllOf(::testing::HasSubstr("Invalid header value for \"token\""),
                               ::testing::Not(::testing::HasSubstr("secret"))));
  // Unchanged after all refused posts: the check comes before anything goes out.
  EXPECT_EQ(server.RequestCount(), before);

  // A GET carries the same default in its query string, escaped: harmless, and sent.
  test::ResetHttpSetting();
  Run("HttpSetting.SetDefaultRequestUrl('" + server.Url("/") + "')");
  Run("HttpSetting.SetDefaultHeader('user', 'bob\\r\\nX-Injected: yes')");
  Run("calls = {}");
  Run("GameHttpLua.Get('/g', nil, function(text) calls[#calls + 1] = 'ok' end)");
  ASSERT_TRUE(WaitCalls(1));
  // CR and LF become %0d and %0a, so they are plain data in the query. The pair appears twice
  // because scripts send the defaults as headers and as data.
  EXPECT_EQ(server.LastRequest().Query(),
            "user=bob%0d%0aX-Injected%3a%20yes&user=bob%0d%0aX-Injected%3a%20yes");
  // Tabs and bytes above 0x7F are fine in a value.
  Run("HttpSetting.SetDefaultHeader('user', 'caf\\195\\169\\tok')");
  // The new value has replaced the refused one under the same name, so this POST passes. \195\169
  // are the decimal forms of the bytes C3 A9.
  Run("GameHttpLua.Post('/p', nil, function(text) calls[#calls + 1] = 'posted' end)");
  ASSERT_TRUE(WaitCalls(2));
  EXPECT_EQ(server.LastRequest().Header("user"), "caf\xc3\xa9\tok");
  EXPECT_FALSE(server.LastRequest().HasHeader("X-Injected"));
}

TEST_F(LuaHttpTest, OnlyUrlAndDataDeliversNothingAndFunctionsAreReleased) {
  Run("GameHttpLua.Post('/quiet', {a = '1'})");
  // No function is there to record the end, so the server's count and the running count have to
  // show it.
  ASSERT_TRUE(PollUntil([&] {
    return server.RequestCount() == 1 && gh::WebRequests::Default().RunningCount() == 0;
  }));
  EXPECT_EQ(server.LastRequest().body, "a=1");

  // After a success, neither function is referenced any more: collected.
  Run(R"(
    weak = setmetatable({}, {__mode = "v"})
    local function ok(text) calls[#calls + 1] = "ok" end
    local function bad(m, c) calls[#calls + 1] = "bad" end
    weak.ok, weak.bad = ok, bad
    GameHttpLua.Get("/x", nil, ok, bad)
  )");
  ASSERT_TRUE(WaitCalls(1));
  Run("collectgarbage(); collectgarbage()");
  // The table is weak and the locals ended with their chunk, so the functions can only disappear
  // if the finished request has let go of both, including the one that was not called.
  EXPECT_TRUE(Eval<bool>("weak.ok == nil and weak.bad == nil"));
  EXPECT_EQ(Eval<std::string>("calls[1]"), "ok");
}

TEST_F(LuaHttpTest, ARaisingScriptFunctionDoesNotDisturbTheCore) {
  const std::size_t idle = GameHttpLua::IdleCount();
  Run("GameHttpLua.Get('/x', nil, function(text) calls[#calls + 1] = 1; error('script broke') "
      "end)");
  // The entry is stored before error() is raised, so this alone does not mean the request is
  // finished; the next wait covers the clean-up.
  ASSERT_TRUE(WaitCalls(1));
  ASSERT_TRUE(PollUntil([] { return gh::WebRequests::Default().RunningCount() == 0; }));
  EXPECT_TRUE(log_.Contains("script broke"));
  // The object went back to the pool despite the error: the count is what it was, or 1 if the pool
  // was empty.
  EXPECT_EQ(GameHttpLua::IdleCount(), std::max<std::size_t>(idle, 1));
  // And the next request works.
  Run("GameHttpLua.Get('/x', nil, function(text) calls[#calls + 1] = 2 end)");
  ASSERT_TRUE(WaitCalls(2));
}

TEST_F(LuaHttpTest, TableEncoderUsesTheMapRules) {
  Run("t = {['a b'] = 'x&y'}");
  lua_getglobal(L, "t");
  // The reference keeps hold of the table, so the stack slot can be popped straight away and `t`
  // stays usable.
  gh::lua::TableRef t = gh::lua::TableRef::FromStack(L, -1);
  lua_pop(L, 1);
  StringMap headers;
  // Key and value are both escaped, and the content type is written into `headers`, just as with a
  // StringMap.
  const Bytes body = HttpLuaTableEncoder::Instance().Encode(t, headers);
  EXPECT_EQ(std::string(body.begin(), body.end()), "a%20b=x%26y");
  EXPECT_EQ(*headers.Find("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(HttpLuaTableEncoder::Instance().EncodeUrl(t), "a%20b=x%26y");
  // A reference that holds no table gives an empty query part and no error.
  EXPECT_TRUE(HttpLuaTableEncoder::Instance().EncodeUrl(gh::lua::TableRef{}).empty());
}

}  // namespace
}  // namespace Game
