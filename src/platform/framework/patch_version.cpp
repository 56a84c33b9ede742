#include "platform/framework/patch_version.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace gh::patch {
namespace {

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string_view> Parts(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    size_t dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

// Without leading zeros the longer number is the larger, and equal lengths compare as text: "007"
// and "10" become "7" and "10", giving -1. A part of zeros becomes empty, so "0" equals "00".
int CompareNumbers(std::string_view a, std::string_view b) {
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

}  // namespace

std::optional<PatchVersion> PatchVersion::Parse(std::string_view text) {
  size_t dot = text.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string_view build = text.substr(dot + 1);
  PatchVersion v{std::string(text.substr(0, dot)), 0};
  if (!AllDigits(build)) return std::nullopt;
  // A build too large for 64 bits gives an error here, so it yields none instead of a wrapped
  // number.
  auto [end, ec] = std::from_chars(build.data(), build.data() + build.size(), v.build);
  if (ec != std::errc() || end != build.data() + build.size()) return std::nullopt;
  return v;
}

int CompareVersions(std::string_view a, std::string_view b) {
  auto pa = Parts(a), pb = Parts(b);
  for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    std::string_view x = i < pa.size() ? pa[i] : "0", y = i < pb.size() ? pb[i] : "0";
    int c = AllDigits(x) && AllDigits(y) ? CompareNumbers(x, y) : x.compare(y);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

std::string VersionFolderName(std::string_view version) {
  // Only letters, digits, "-" and "_" survive, so no version names a path.
  std::string name(version.empty() ? std::string_view("0") : version);
  for (char& c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
      c = '_';
  return name;
}

}  // namespace gh::patch
