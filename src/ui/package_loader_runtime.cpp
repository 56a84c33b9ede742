/*
 * Maps package names to resource and bundle names, and adds one last patch lookup when the base
 * loader finds nothing.
 */
#include "ui/package_loader_runtime.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/ui/package_url.h"

namespace Game {

std::string PackageLoaderRuntime::GetResourceName(std::string_view packageName) const {
  std::string name(packageName);
  return name + "/" + name;
}

std::string PackageLoaderRuntime::GetBundleName(std::string_view packageName) const {
  std::string bundle = bundlePrefix_ + std::string(packageName);
  // std::tolower is undefined for negative values, which a plain char can hold, hence the detour
  // through unsigned char.
  for (char& c : bundle) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return bundle;
}

std::optional<std::string> PackageLoaderRuntime::LoadPackage(std::string_view name) {
  if (auto text = PackageLoader::LoadPackage(name)) return text;
  std::string flat(name);
  // The name is checked before it becomes part of a file path.
  if (!gh::ui::IsValidPackageName(flat)) return std::nullopt;
  std::ifstream in(patchDirectory() / "ui" / (flat + ".json"), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace Game
