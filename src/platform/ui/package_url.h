#pragma once
// Names in packages and "ui://" URLs. Names are confined like the other
// resource names of a patch: a package or item name is one path segment;
// a resource name (an image's texture, a sound file) is a relative
// "/"-separated path that cannot leave the patch.
#include <optional>
#include <string>
#include <string_view>

namespace gh::ui {

inline constexpr std::string_view kURLPrefix = "ui://";

struct PackageURL {
  std::string_view package;
  std::string_view item;
};

// "ui://Pkg/Item" → {Pkg, Item}; nullopt when not of that form or a name is invalid.
std::optional<PackageURL> ParseURL(std::string_view url);
std::string MakeURL(std::string_view package, std::string_view item);

// Letters, digits and "_-.@ " (and any non-ASCII byte), 1 to 128 bytes,
// not "." or "..".
bool IsValidPackageName(std::string_view name);
bool IsValidItemName(std::string_view name);
bool IsValidResourceName(std::string_view name);

}  // namespace gh::ui
