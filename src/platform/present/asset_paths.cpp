/*
 * Resolves asset names to files: IsContainedName first refuses names that could leave the root,
 * judging the text alone, and FindPatchAsset then probes candidate paths in a fixed order,
 * returning the first that is a regular file.
 */
#include "platform/present/asset_paths.h"

namespace gh::present {
namespace fs = std::filesystem;

bool IsContainedName(std::string_view name) {
  if (name.empty()) return false;
  fs::path path(name);
  if (!path.is_relative() || path.has_root_name() || path.has_root_directory()) return false;
  for (const auto& part : path)
    if (part == "..") return false;
  return true;
}

std::optional<fs::path> FindPatchAsset(const fs::path& root, std::string_view folder,
                                       std::string_view name,
                                       std::initializer_list<std::string_view> extensions) {
  if (root.empty() || !IsContainedName(name)) return std::nullopt;
  std::error_code ec;
  // The error_code overload makes a path that cannot be examined count as absent instead of
  // throwing.
  auto exists = [&](const fs::path& p) { return fs::is_regular_file(p, ec); };
  const fs::path relative(name);
  if (relative.has_extension()) {
    if (exists(root / relative)) return root / relative;
    if (exists(root / folder / relative)) return root / folder / relative;
  }
  for (std::string_view extension : extensions) {
    fs::path candidate = root / folder / relative;
    // Appends rather than replaces, so "felt.v2" is tried as "felt.v2.png", not "felt.png".
    candidate += extension;
    if (exists(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace gh::present
