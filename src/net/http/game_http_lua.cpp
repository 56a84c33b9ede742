/*
 * Lets scripts send requests with Lua tables and functions and hands them the answer as text. The
 * Post and Get overloads meet in Send, which wraps the functions, converts the tables and passes
 * the result to the shared instance. Unlike in GameHttp, the default headers are merged into the
 * data for GET as well.
 */
#include "net/http/game_http_lua.h"

#include <memory>
#include <utility>

#include "net/http/lua_table_pairs.h"

namespace Game {

GameHttpLua::GameHttpLua() {
  SetEncoder(&HttpMapEncoder::Instance());
  SetDecoder(&HttpStringDecoder::Instance());
}

GameHttpLua& GameHttpLua::Instance() {
  static GameHttpLua instance;
  return instance;
}

StringMap GameHttpLua::MergeHeaderIntoData(const gh::lua::TableRef& data) {
  StringMap merged = LuaTableToMap(data);
  for (const auto& [name, value] : HttpSetting::DefaultHeaders()) merged.Add(name, value);
  return merged;
}

namespace {

// The script functions of one request, shared by its two wrappers.
struct ScriptCallbacks {
  gh::lua::FunctionRef success;
  gh::lua::FunctionRef error;

  // Whichever wrapper runs calls this, because the other function won't be needed any more and
  // would otherwise stay referenced.
  void ReleaseBoth() {
    success.Release();
    error.Release();
  }
};

}  // namespace

void GameHttpLua::GenerateCallback(gh::lua::FunctionRef success, gh::lua::FunctionRef error,
                                   SuccessCallback& successCall, ErrorCallback& errorCall) {
  // Both flags must be read before the moves below empty the parameters.
  const bool hasSuccess = success.Valid();
  const bool hasError = error.Valid();
  auto callbacks =
      std::make_shared<ScriptCallbacks>(ScriptCallbacks{std::move(success), std::move(error)});
  // Clears whatever the caller's variables held, so a missing function leaves an empty wrapper.
  successCall = nullptr;
  errorCall = nullptr;
  if (hasSuccess) {
    // Captures the shared pointer by value: copies of the wrapper refer to the same two functions,
    // and these outlive this method.
    successCall = [callbacks](const std::string& text) {
      // A failing script function is logged by the call; the request goes on.
      callbacks->success.Call(text);
      callbacks->ReleaseBoth();
    };
  }
  // When only one function was given and the other outcome occurs, no wrapper runs; the references
  // then go when the last copy of the wrapper is destroyed.
  if (hasError) {
    errorCall = [callbacks](const std::string& message, HttpErrorCode code) {
      callbacks->error.Call(message, code);
      callbacks->ReleaseBoth();
    };
  }
}

void GameHttpLua::Send(bool post, std::string_view url, const gh::lua::TableRef& data,
                       gh::lua::FunctionRef success, gh::lua::FunctionRef error,
                       const gh::lua::TableRef& headers, double timeout) {
  SuccessCallback successCall;
  ErrorCallback errorCall;
  GenerateCallback(std::move(success), std::move(error), successCall, errorCall);
  StringMap merged = MergeHeaderIntoData(data);
  // Kept in a local because the manager receives the headers as a span, which must stay valid
  // during the call.
  const StringPairs extra = LuaTableToPairs(headers);
  if (post) {
    Instance().SendPost(url, std::move(merged), std::move(successCall), std::move(errorCall), extra,
                        timeout);
  } else {
    Instance().SendGet(url, std::move(merged), std::move(successCall), std::move(errorCall), extra,
                       timeout);
  }
}

void GameHttpLua::Post(std::string_view url, const gh::lua::TableRef& data,
                       gh::lua::FunctionRef success, gh::lua::FunctionRef error,
                       const gh::lua::TableRef& headers, double timeout) {
  Send(true, url, data, std::move(success), std::move(error), headers, timeout);
}

void GameHttpLua::Post(std::string_view url, const gh::lua::TableRef& data,
                       gh::lua::FunctionRef success, double timeout) {
  // The empty function reference yields no error wrapper, and the empty table no extra headers.
  Send(true, url, data, std::move(success), {}, {}, timeout);
}

void GameHttpLua::Get(std::string_view url, const gh::lua::TableRef& data,
                      gh::lua::FunctionRef success, gh::lua::FunctionRef error,
                      const gh::lua::TableRef& headers, double timeout) {
  Send(false, url, data, std::move(success), std::move(error), headers, timeout);
}

void GameHttpLua::Get(std::string_view url, const gh::lua::TableRef& data,
                      gh::lua::FunctionRef success, double timeout) {
  Send(false, url, data, std::move(success), {}, {}, timeout);
}

}  // namespace Game
