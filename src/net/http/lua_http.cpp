// Lua bindings of the HTTP client: HttpSetting, HttpErrorCode, GameHttpLua
// and the callback kind of HTTP errors.
//
//   HttpSetting.SetDefaultRequestUrl("http://127.0.0.1:8080/")
//   HttpSetting.AddDefaultHeader("os", "android")
//   GameHttpLua.Get("/user/server", {id = 7}, function(text) ... end,
//                   function(message, code) if code == HttpErrorCode.Timeout then ... end end)
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/http/game_http_lua.h"
#include "net/http/http_error_code.h"
#include "net/http/http_setting.h"
#include "net/http/lua_table_pairs.h"
#include "platform/lua/bind.h"

namespace Game {

namespace {

using gh::lua::FunctionRef;
using gh::lua::TableRef;

// {Key = name, Value = value} per default header, in order.
std::vector<std::map<std::string, std::string>> DefaultHeaderPairs() {
  std::vector<std::map<std::string, std::string>> pairs;
  for (const auto& [name, value] : HttpSetting::DefaultHeaders())
    pairs.push_back({{"Key", name}, {"Value", value}});
  return pairs;
}

std::map<std::string, std::string> DefaultHeaderTable() {
  return {HttpSetting::DefaultHeaders().begin(), HttpSetting::DefaultHeaders().end()};
}

// A script's time-out in seconds: finite and not negative (0: none); the
// request rounds it up to whole milliseconds.
double ScriptTimeout(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%g", seconds);
    throw std::invalid_argument(
        std::string("timeout must be a finite number of seconds, 0 or more (got ") + shown + ")");
  }
  return seconds;
}

// Post and Get: (url, data, success, timeout) when the fourth argument is a
// number, otherwise (url [, data [, success [, error [, headers [, timeout]]]]]).
template <bool IsPost>
auto ShortForm() {
  return [](const std::string& url, TableRef data, FunctionRef success, double timeout) {
    if constexpr (IsPost) {
      GameHttpLua::Post(url, data, std::move(success), ScriptTimeout(timeout));
    } else {
      GameHttpLua::Get(url, data, std::move(success), ScriptTimeout(timeout));
    }
  };
}

template <bool IsPost>
auto LongForm() {
  return [](const std::string& url, std::optional<TableRef> data,
            std::optional<FunctionRef> success, std::optional<FunctionRef> error,
            std::optional<TableRef> headers, std::optional<double> timeout) {
    TableRef noTable;
    const double seconds = ScriptTimeout(timeout.value_or(0));
    FunctionRef s = success ? std::move(*success) : FunctionRef{};
    FunctionRef e = error ? std::move(*error) : FunctionRef{};
    const TableRef& d = data ? *data : noTable;
    const TableRef& h = headers ? *headers : noTable;
    if constexpr (IsPost) {
      GameHttpLua::Post(url, d, std::move(s), std::move(e), h, seconds);
    } else {
      GameHttpLua::Get(url, d, std::move(s), std::move(e), h, seconds);
    }
  };
}

}  // namespace

void RegisterHttpLua(gh::lua::Binder& b) {
  b.Module("System").CallbackKind<void(std::string, HttpErrorCode)>("Action_string_HttpErrorCode");

  gh::lua::ModuleBuilder game = b.Module("Game");
  game.StaticClass("HttpSetting")
      .Function("SetDefaultRequestUrl",
                [](const std::string& url) { HttpSetting::SetDefaultRequestUrl(url); })
      .Function("AddDefaultHeader",
                [](const std::string& name, const std::string& value) {
                  HttpSetting::AddDefaultHeader(name, value);
                })
      .Function("ModifyDefaultHeader",
                [](const std::string& name, const std::string& value) {
                  HttpSetting::ModifyDefaultHeader(name, value);
                })
      .Function("SetDefaultHeader",
                [](const std::string& name, const std::string& value) {
                  HttpSetting::SetDefaultHeader(name, value);
                })
      .Function("DeleteDefaultHeader",
                [](const std::string& name) { HttpSetting::DeleteDefaultHeader(name); })
      .Function("GetDefaultHeaders", &DefaultHeaderPairs)
      // A table copy when read; a table assigned replaces every default header.
      .StaticProperty("DefaultHeaders", &DefaultHeaderTable,
                      [](TableRef table) { HttpSetting::DefaultHeaders() = LuaTableToMap(table); })
      // Assigned as it is (no trailing "/" removed).
      .StaticProperty(
          "DefaultRequestUrl", [] { return HttpSetting::DefaultRequestUrl(); },
          [](const std::string& url) { HttpSetting::DefaultRequestUrl() = url; });

  game.Enum<HttpErrorCode>("HttpErrorCode", {{"Timeout", HttpErrorCode::Timeout},
                                             {"URLError", HttpErrorCode::URLError},
                                             {"NetError", HttpErrorCode::NetError},
                                             {"HttpError", HttpErrorCode::HttpError},
                                             {"DecodeError", HttpErrorCode::DecodeError},
                                             {"Success", HttpErrorCode::Success}});

  game.StaticClass("GameHttpLua")
      .Function("Post", ShortForm<true>(), LongForm<true>())
      .Function("Get", ShortForm<false>(), LongForm<false>());
}

}  // namespace Game
