#pragma once
// The scripts' front end to the back end: request data and extra headers are
// Lua tables, the callbacks Lua functions, and the answer arrives as text
// (UTF-8, "" for an empty body) that the scripts parse themselves.
//
// Both methods merge the default headers into the data (values the script
// gave win). Per request at most one of the two functions is called —
// success(text) or error(message, code) — and afterwards both references
// are released. An error raised inside a script function is logged; the
// request still completes. An invalid URL raises InvalidUrlException (a Lua
// error for the script) after the error function has run.
#include <optional>
#include <string>
#include <string_view>

#include "net/http/http_decoders.h"
#include "net/http/http_manager_base.h"
#include "net/http/http_map_encoder.h"
#include "platform/lua/ref.h"

namespace Game {

class GameHttpLua : public HttpManagerBase<StringMap, std::string> {
 public:
  static GameHttpLua& Instance();

  static void Post(std::string_view url, const gh::lua::TableRef& data,
                   gh::lua::FunctionRef success, gh::lua::FunctionRef error,
                   const gh::lua::TableRef& headers, double timeout = 0);
  static void Post(std::string_view url, const gh::lua::TableRef& data,
                   gh::lua::FunctionRef success, double timeout);
  static void Get(std::string_view url, const gh::lua::TableRef& data, gh::lua::FunctionRef success,
                  gh::lua::FunctionRef error, const gh::lua::TableRef& headers, double timeout = 0);
  static void Get(std::string_view url, const gh::lua::TableRef& data, gh::lua::FunctionRef success,
                  double timeout);

  // The table's entries (none for nil or a released table), then every
  // default header the table lacks, in the defaults' order.
  static StringMap MergeHeaderIntoData(const gh::lua::TableRef& data);

  // The two wrappers of one request's script functions; a wrapper is empty
  // when its function is.
  static void GenerateCallback(gh::lua::FunctionRef success, gh::lua::FunctionRef error,
                               SuccessCallback& successCall, ErrorCallback& errorCall);

 private:
  GameHttpLua();
  static void Send(bool post, std::string_view url, const gh::lua::TableRef& data,
                   gh::lua::FunctionRef success, gh::lua::FunctionRef error,
                   const gh::lua::TableRef& headers, double timeout);
};

}  // namespace Game
