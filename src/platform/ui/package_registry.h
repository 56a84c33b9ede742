#pragma once
// The loaded UI packages by name, with their dependencies, and the current
// branch. Packages are counted: AddPackage loads (the dependencies first)
// or takes the loaded one and holds a reference; RemovePackage drops one and
// unloads the package (and what it held of its dependencies) at zero.
// A retained package is never unloaded.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lua/callback.h"
#include "platform/ui/package_source.h"
#include "platform/ui/ui_package.h"

namespace gh::ui {

class GObject;
class ObjectFactory;

class PackageRegistry {
 public:
  explicit PackageRegistry(ObjectFactory& factory) : factory_(factory) {}

  // Not owned; null leaves only packages added from text.
  void SetSource(PackageSource* source) { source_ = source; }
  PackageSource* source() const { return source_; }

  // PackageError when the package, or one it depends on, is missing or bad
  // (nothing stays loaded then), or when the dependencies form a cycle.
  UIPackage& AddPackage(std::string_view name);
  UIPackage& AddPackageFromText(std::string_view name, std::string_view text);
  // Adds the package and keeps it loaded for good.
  UIPackage& RetainPackage(std::string_view name);
  bool RemovePackage(std::string_view name);
  void RemoveAllPackages();

  UIPackage* GetByName(std::string_view name) const;
  int RefCount(std::string_view name) const;
  std::vector<std::string> PackageNames() const;

  // The item of a "ui://Pkg/Item" URL (its variant for the current branch), or null.
  const PackageItem* GetItemByURL(std::string_view url) const;
  const PackageItem* GetItem(std::string_view package, std::string_view item) const;

  // PackageError when the item is missing or cannot be built.
  std::unique_ptr<GObject> CreateObject(std::string_view package, std::string_view item) const;
  std::unique_ptr<GObject> CreateObjectFromURL(std::string_view url) const;

  const std::string& branch() const { return branch_; }
  // Raises onBranchChanged when the branch changes.
  void SetBranch(std::string_view branch);
  Event<void()> onBranchChanged;

 private:
  struct Entry {
    std::unique_ptr<UIPackage> package;
    int refs = 0;
    bool retained = false;
  };
  UIPackage& Load(std::string_view name, std::optional<std::string_view> text,
                  std::vector<std::string>& loading);
  void Release(const std::string& name);

  ObjectFactory& factory_;
  PackageSource* source_ = nullptr;
  std::map<std::string, Entry, std::less<>> packages_;
  std::string branch_;
};

}  // namespace gh::ui
