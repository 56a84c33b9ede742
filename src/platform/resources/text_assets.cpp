#include "platform/resources/text_assets.h"

#include <fstream>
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

std::optional<std::string> TextAssets::Load(std::string_view name) const {
  if (!ResourceManager::IsValidName(name)) return std::nullopt;
  for (const auto& root : roots_) {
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
