/*
 * Records each request under its path, then answers from the first source that applies: an answer
 * set beforehand, a built-in endpoint, a file of the update folder, or an echo as JSON. The
 * constructor reads the update's version and build once, and a build above 0 turns the patch paths
 * on. The mutex covers the base URL, the set answers and the kept requests; the language and
 * update fields do not change after construction and are read without it.
 */
#include "devserver/dev_backend.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/framework/patch_manifest.h"

namespace gh::dev {
namespace {

constexpr std::size_t kMaxKeptRequests = 1000;  // per path: a long-running server must not grow
constexpr std::string_view kPatchPrefix = "/patch/";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%41" becomes 4 * 16 + 1 = 65, 'A'. A broken escape is copied as it stands, such as "%zz" or a
// "%4" at the end. The result may hold any bytes, not just UTF-8.
std::string PercentDecode(std::string_view s, bool plusIsSpace = true) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+' && plusIsSpace) {
      out += ' ';
      continue;
    }
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Splits "a=1&b=2" into a JSON object of decoded names and values.
nlohmann::json ParseForm(std::string_view text) {
  // Starts as an object so that empty text gives {} and not null.
  nlohmann::json form = nlohmann::json::object();
  while (!text.empty()) {
    size_t amp = text.find('&');
    std::string_view pair = text.substr(0, amp);
    // The npos case needs its own branch: npos + 1 wraps to 0, which would keep the same text and
    // loop forever.
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    // Without '=' eq is npos, so the whole pair becomes the name and the value is empty.
    std::string key = PercentDecode(pair.substr(0, eq));
    std::string value = eq == std::string_view::npos ? "" : PercentDecode(pair.substr(eq + 1));
    // A repeated name keeps its last value: "a=1&a=2" gives a = "2".
    form[key] = value;
  }
  return form;
}

nlohmann::json GameConfig() {
  return {
      {"vip_config",
       {{"decline", 1},
        {"showrankvip", 3},
        {"upgrade",
         nlohmann::json::array(
             {{{"exp", 100}, {"nomarl", 1}, {"dayred", "1"}, {"extragold", 0}, {"special", 0}}})}}},
      {"goods_config",
       nlohmann::json::array({{{"id", 1}, {"name", "gold"}, {"describe", "1000 gold"}}})},
      {"login_config",
       nlohmann::json::array(
           {{{"column", "guest"}, {"alias", "Guest"}, {"order", 1}, {"show", true}}})}};
}

// The error_code overload makes a missing path an empty result instead of an exception. Binary
// mode keeps patch files byte for byte.
std::optional<std::string> ReadFile(const std::string& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Names and values echoed from a request may not be UTF-8: those bytes
// become U+FFFD instead of failing the answer.
DevReply Json(const nlohmann::json& body, int status = 200) {
  return {status, "application/json; charset=utf-8",
          body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

}  // namespace

DevBackend::DevBackend(std::string language, std::string updateDirectory)
    : language_(std::move(language)), updateDirectory_(std::move(updateDirectory)) {
  if (updateDirectory_.empty()) return;
  // The server only reads what the manifest says; checking it is the client's job.
  auto document = ReadFile(updateDirectory_ + "/manifest.json");
  // Parsing with exceptions off yields a discarded value, which is not an object. A missing file,
  // bad JSON and a wrong shape therefore all end in the one throw below.
  auto outer = nlohmann::json::parse(document.value_or(""), nullptr, false);
  // The manifest is JSON text held in a string inside the outer document, so it is parsed a second
  // time.
  auto inner = outer.is_object() && outer.value("manifest", nlohmann::json()).is_string()
                   ? nlohmann::json::parse(outer["manifest"].get<std::string>(), nullptr, false)
                   : nlohmann::json();
  // The null default makes an absent key fail the type test instead of throwing. A build of 5
  // passes; 5.0 or "5" does not.
  if (!inner.is_object() || !inner.value("version", nlohmann::json()).is_string() ||
      !inner.value("build", nlohmann::json()).is_number_integer())
    throw std::runtime_error("update folder " + updateDirectory_ +
                             " has no readable manifest.json");
  updateVersion_ = inner["version"].get<std::string>();
  updateBuild_ = inner["build"].get<std::int64_t>();
}

void DevBackend::SetBaseUrl(std::string url) {
  std::lock_guard lock(mutex_);
  baseUrl_ = std::move(url);
}

void DevBackend::SetAnswer(const std::string& path, int status, std::string body) {
  std::lock_guard lock(mutex_);
  answers_[path] = DevReply{status, "application/json; charset=utf-8", std::move(body)};
}

// Returns a copy made under the lock, so the caller can read it while further requests are being
// recorded.
std::vector<DevRequest> DevBackend::Received(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = received_.find(path);
  return it == received_.end() ? std::vector<DevRequest>{} : it->second;
}

DevReply DevBackend::Answer(std::string_view method, std::string_view target,
                            std::string_view body) {
  size_t question = target.find('?');
  // The path stays percent-encoded here, so SetAnswer and Received match it exactly as the client
  // sent it.
  std::string path(target.substr(0, question));
  std::string_view query =
      question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  {
    // This scope must end before Default runs: Default locks the same mutex to read the base URL,
    // and std::mutex is not recursive.
    std::lock_guard lock(mutex_);
    auto& kept = received_[path];
    // Drops the oldest entry first, so request 1001 for a path pushes out request 1.
    if (kept.size() >= kMaxKeptRequests) kept.erase(kept.begin());
    kept.push_back({std::string(method), std::string(target), std::string(body)});
    if (auto it = answers_.find(path); it != answers_.end()) return it->second;
  }
  return Default(method, path, query, body);
}

DevReply DevBackend::Default(std::string_view method, const std::string& path,
                             std::string_view query, std::string_view body) const {
  if (path == "/Beforelogin/languageInit")
    return Json({{"code", 0}, {"data", {{"language", language_}}}});
  if (path == "/index/check") {
    std::string packageUrl;
    if (updateBuild_ > 0) {
      std::lock_guard lock(mutex_);
      packageUrl = baseUrl_ + std::string(kPatchPrefix) + "manifest.json";
    }
    return Json({{"code", 0},
                 {"data",
                  {{"version", updateVersion_},
                   {"build", updateBuild_},
                   {"appUrl", ""},
                   {"packageUrl", packageUrl},
                   {"streamingAsset", ""}}}});
  }
  if (path == "/Beforelogin/gameConfig") return Json({{"code", 0}, {"data", GameConfig()}});
  if (path == "/load/error") return Json({{"code", 0}});
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  if (path.rfind(kPatchPrefix, 0) == 0) {
    if (auto file = UpdateFile(path)) return *file;
    return Json({{"code", 404}, {"error", "not found"}}, 404);
  }
  return Json({{"code", 0},
               {"data",
                {{"method", std::string(method)},
                 {"path", path},
                 {"query", ParseForm(query)},
                 {"form", ParseForm(body)}}}});
}

std::optional<DevReply> DevBackend::UpdateFile(const std::string& path) const {
  if (updateBuild_ <= 0) return std::nullopt;
  // In a path '+' is an ordinary character, so it is not turned into a space. Decoding comes
  // before the path check so that the check sees the same name that is opened.
  std::string name = PercentDecode(path.substr(kPatchPrefix.size()), false);
  bool isFile = name.rfind("files/", 0) == 0 && patch::IsSafePatchPath(name.substr(6));
  if (name != "manifest.json" && !isFile) return std::nullopt;
  auto content = ReadFile(updateDirectory_ + "/" + name);
  if (!content) return std::nullopt;
  return DevReply{200, name == "manifest.json" ? "application/json" : "application/octet-stream",
                  std::move(*content)};
}

}  // namespace gh::dev
