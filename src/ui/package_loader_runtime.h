#pragma once
// The host's UI package loader: the package P is the resource "P/P" (the
// patch file ui/P/P.json), or the asset P.json of the bundle named by the
// UI-package bundle prefix followed by P, all lower case ("ui/" and "Common"
// give the bundle "ui/common"). Patches laid out for the default loader,
// with their packages at ui/P.json, keep working: that file is the last
// place looked at.
#include <optional>
#include <string>
#include <string_view>

#include "platform/framework/package_loader.h"

namespace Game {

class PackageLoaderRuntime : public gh::PackageLoader {
 public:
  explicit PackageLoaderRuntime(std::string bundlePrefix)
      : bundlePrefix_(std::move(bundlePrefix)) {}

  std::string GetResourceName(std::string_view packageName) const override;
  std::string GetBundleName(std::string_view packageName) const override;
  std::optional<std::string> LoadPackage(std::string_view name) override;

  const std::string& bundlePrefix() const { return bundlePrefix_; }

 private:
  std::string bundlePrefix_;
};

}  // namespace Game
