/*
 * Keeps the default headers and base URL in function-local statics, created on first use and
 * shared by every caller. The accessors return references to them, so a change made through one
 * shows in the next request that HttpManagerBase::GetHttp prepares.
 */
#include "net/http/http_setting.h"

namespace Game {

const gh::Logger& HttpSetting::Logger() {
  static const gh::Logger logger("Http");
  return logger;
}

StringMap& HttpSetting::DefaultHeaders() {
  static StringMap headers;
  return headers;
}

std::string& HttpSetting::DefaultRequestUrl() {
  static std::string url;
  return url;
}

void HttpSetting::SetDefaultRequestUrl(std::string_view url) {
  // GetUrl puts a slash between base and path, so one kept here would be doubled. Just one is cut:
  // "host//" is stored as "host/".
  if (!url.empty() && url.back() == '/') url.remove_suffix(1);
  DefaultRequestUrl().assign(url);
}

void HttpSetting::AddDefaultHeader(std::string_view name, std::string_view value) {
  if (!DefaultHeaders().Add(name, value))
    Logger().Warning("HttpManager.DefaultHeaders has already add header with name {0}", name);
}

void HttpSetting::ModifyDefaultHeader(std::string_view name, std::string_view value) {
  std::string* old = DefaultHeaders().Find(name);
  if (!old) return;
  // Logged before the assignment, because `old` points at the stored value and would already show
  // the new one.
  Logger().Warning("HttpManager.ModifyDefaultHeader has already add header with name {0}temp {1}",
                   name, *old);
  old->assign(value);
  Logger().Warning("HttpManager.ModifyDefaultHeader has already add header with name {0}value {1}",
                   name, value);
}

void HttpSetting::SetDefaultHeader(std::string_view name, std::string_view value) {
  DefaultHeaders().Set(name, value);
}

void HttpSetting::DeleteDefaultHeader(std::string_view name) {
  DefaultHeaders().Remove(name);
}

StringPairs HttpSetting::GetDefaultHeaders() {
  return StringPairs(DefaultHeaders().begin(), DefaultHeaders().end());
}

}  // namespace Game
