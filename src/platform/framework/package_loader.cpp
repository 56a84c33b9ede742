/*
 * Finds the JSON text of a UI package, trying an asset bundle first and the patch's ui directory
 * second. An empty result from FromBundle only sends LoadPackage on to the file; an empty result
 * from LoadPackage means neither source had it.
 */
#include "platform/framework/package_loader.h"

#include <fstream>
#include <sstream>

#include "platform/resources/resource_manager.h"
#include "platform/ui/package_url.h"

namespace gh {

std::optional<std::string> PackageLoader::FromBundle(const std::string& bundle,
                                                     const std::string& resource) const {
  ResourceManager* resources = ResourceManager::Instance();
  if (!resources || !ResourceManager::IsValidName(bundle)) return std::nullopt;
  // "Common/Dialog" gives "Dialog.json". Without a slash, npos + 1 wraps to 0 and the whole name
  // is used.
  std::string asset = resource.substr(resource.rfind('/') + 1) + ".json";
  try {
    auto loaded = resources->LoadBundle(bundle);
    std::optional<std::string> text;
    if (const std::string* bytes = loaded->Find(asset)) text = *bytes;
    // The text is copied before this, as the found bytes belong to the bundle.
    resources->ReleaseBundle(bundle);
    return text;
  } catch (const AssetBundleError& e) {
    logger_.Debug("UI package bundle {0}: {1}", bundle, e.what());
    return std::nullopt;
  }
}

std::optional<std::string> PackageLoader::LoadPackage(std::string_view name) {
  const std::string resource = GetResourceName(name);
  // Checked before either source is asked, because the name becomes part of a file path.
  if (!ui::IsValidResourceName(resource)) {
    logger_.Warning("UI package {0}: invalid resource name {1}", name, resource);
    return std::nullopt;
  }
  if (std::string bundle = GetBundleName(name); !bundle.empty())
    if (auto text = FromBundle(bundle, resource)) return text;
  std::filesystem::path file = patch_ / "ui" / (resource + ".json");
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace gh
