/*
 * Checks package, item and resource names and converts between names and URLs; ParseURL applies
 * the checks, while MakeURL joins whatever it is given.
 */
#include "platform/ui/package_url.h"

#include <cctype>

#include "platform/resources/resource_manager.h"

namespace gh::ui {

namespace {

bool IsValidSegment(std::string_view name) {
  if (name.empty() || name.size() > 128 || name == "." || name == "..") return false;
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up pass first, so isalnum sees only ASCII and UTF-8 names are accepted
    // without decoding.
    if (c >= 0x80 || std::isalnum(c)) continue;
    if (c == '_' || c == '-' || c == '.' || c == '@' || c == ' ') continue;
    return false;
  }
  return true;
}

}  // namespace

bool IsValidPackageName(std::string_view name) {
  return IsValidSegment(name);
}
bool IsValidItemName(std::string_view name) {
  return IsValidSegment(name);
}

bool IsValidResourceName(std::string_view name) {
  return name.size() <= 512 && ResourceManager::IsValidName(name);
}

std::optional<PackageURL> ParseURL(std::string_view url) {
  if (url.substr(0, kURLPrefix.size()) != kURLPrefix) return std::nullopt;
  std::string_view rest = url.substr(kURLPrefix.size());
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  // The views point into url, which must outlive the result. Splitting at the first slash leaves
  // later ones in the item, where the name check refuses them, so Pkg/a/b gives nullopt.
  PackageURL parsed{rest.substr(0, slash), rest.substr(slash + 1)};
  if (!IsValidPackageName(parsed.package) || !IsValidItemName(parsed.item)) return std::nullopt;
  return parsed;
}

std::string MakeURL(std::string_view package, std::string_view item) {
  std::string url(kURLPrefix);
  url.append(package).append("/").append(item);
  return url;
}

}  // namespace gh::ui
