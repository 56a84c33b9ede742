#pragma once
// Versions of patches. A patch is made for one application version ("1.0.0")
// and carries a build number that grows with every patch of that version.
// The text form shared with the update check is "<version>.<build>"
// ("1.0.0.2"): the last dot-separated part is the build.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gh::patch {

struct PatchVersion {
  std::string version;
  std::int64_t build = 0;

  std::string ToString() const { return version + "." + std::to_string(build); }
  // None unless the text is a version followed by "." and a build of digits.
  static std::optional<PatchVersion> Parse(std::string_view text);

  bool operator==(const PatchVersion&) const = default;
};

// Orders application versions part by part ("1.10" after "1.9"): parts of
// digits compare as numbers, other parts as text, a missing part counts as 0.
// Negative, zero or positive like strcmp.
int CompareVersions(std::string_view a, std::string_view b);

// The application version as a folder name: "1.0.0" gives "1_0_0" (any
// character but letters, digits and "-" becomes "_").
std::string VersionFolderName(std::string_view version);

}  // namespace gh::patch
