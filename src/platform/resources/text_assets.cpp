/*
 * Finds text files by name without extension, searching the roots in order, so a file in the patch
 * hides the built-in one of the same name.
 */
#include "platform/resources/text_assets.h"

#include <fstream>
#include <set>
#include <sstream>

#include "platform/resources/resource_manager.h"

namespace gh {

TextAssets TextAssets::For(const std::filesystem::path& patchDirectory,
                           const std::filesystem::path& builtinResources) {
  std::vector<std::filesystem::path> roots;
  if (!patchDirectory.empty()) roots.push_back(patchDirectory / "resources");
  if (!builtinResources.empty()) roots.push_back(builtinResources);
  return TextAssets(std::move(roots));
}

std::vector<TextAssets::Entry> TextAssets::LoadAll(std::string_view folder) const {
  if (!folder.empty() && !ResourceManager::IsValidName(folder)) return {};
  const std::string prefix = folder.empty() ? "" : std::string(folder) + "/";
  // The names first, then each loaded as Load finds it (root and extension order).
  std::set<std::string> names;
  // The set sorts the names and merges doubles: levels/1.json and levels/1.txt in one root both
  // give "levels/1", which is loaded once, from the .json. A missing folder adds no names, and
  // subfolders are not entered.
  for (const auto& root : roots_) {
    std::error_code ec;
    const std::filesystem::path dir = folder.empty() ? root : root / std::string(folder);
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) names.insert(prefix + it->path().stem().string());
  }
  std::vector<Entry> entries;
  for (const std::string& name : names)
    if (std::optional<std::string> text = Load(name)) entries.push_back({name, std::move(*text)});
  return entries;
}

std::optional<std::string> TextAssets::Load(std::string_view name) const {
  if (!ResourceManager::IsValidName(name)) return std::nullopt;
  for (const auto& root : roots_) {
    // Every extension is tried in one root before the next root, so a patch .bytes beats a
    // built-in .json. The empty one comes last and lets a caller give the full file name.
    for (const char* ext : {".json", ".txt", ".bytes", ""}) {
      std::filesystem::path file = root / (std::string(name) + ext);
      std::error_code ec;
      if (!std::filesystem::is_regular_file(file, ec)) continue;
      std::ifstream in(file, std::ios::binary);
      if (!in) continue;
      std::ostringstream text;
      text << in.rdbuf();
      return text.str();
    }
  }
  return std::nullopt;
}

}  // namespace gh
