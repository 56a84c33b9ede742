#pragma once
// The UI module's package loader: where the file of a UI package comes
// from. A package P is the asset "<last part of its resource name>.json" of
// the asset bundle GetBundleName(P) when that is not empty and the bundle
// can be loaded, else the patch file "ui/<resource name>.json". Subclasses
// name the resource and the bundle (by default: P, and no bundle).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/log/logger.h"
#include "platform/ui/package_source.h"

namespace gh {

class PackageLoader : public ui::PackageSource {
 public:
  virtual std::string GetResourceName(std::string_view packageName) const {
    return std::string(packageName);
  }
  virtual std::string GetBundleName(std::string_view packageName) const {
    (void)packageName;
    return {};
  }

  std::optional<std::string> LoadPackage(std::string_view name) override;

  // The running patch (set by the UI module when the loader is installed).
  void SetPatchDirectory(std::filesystem::path directory) { patch_ = std::move(directory); }
  const std::filesystem::path& patchDirectory() const { return patch_; }

 private:
  std::optional<std::string> FromBundle(const std::string& bundle,
                                        const std::string& resource) const;

  std::filesystem::path patch_;
  Logger logger_{"UI"};
};

}  // namespace gh
