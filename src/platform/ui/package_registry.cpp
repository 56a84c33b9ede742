/*
 * Loads packages on demand, counts their users and turns item names into built objects. Adding
 * goes through Load, which recurses into dependencies and records a package in packages_ once they
 * are all in; Release follows the same dependencies back down. Lookups meet in GetItem, which
 * applies the current branch, and CreateObject hands the result to the factory.
 */
#include "platform/ui/package_registry.h"

#include <algorithm>

#include "platform/ui/gobject.h"
#include "platform/ui/object_factory.h"
#include "platform/ui/package_error.h"
#include "platform/ui/package_url.h"

namespace gh::ui {

UIPackage& PackageRegistry::AddPackage(std::string_view name) {
  std::vector<std::string> loading;
  return Load(name, std::nullopt, loading);
}

UIPackage& PackageRegistry::AddPackageFromText(std::string_view name, std::string_view text) {
  std::vector<std::string> loading;
  return Load(name, text, loading);
}

UIPackage& PackageRegistry::RetainPackage(std::string_view name) {
  UIPackage& p = AddPackage(name);
  auto& entry = packages_.find(name)->second;
  // AddPackage has just taken a reference, so a repeated call gives it back and the count stays as
  // it was.
  if (entry.retained)
    --entry.refs;  // retained once is enough
  else
    entry.retained = true;
  return p;
}

// Text is used only if the package is not loaded yet; otherwise the call just adds a reference and
// leaves the dependencies' counts alone. Adding A twice, where A needs B, leaves A at 2 and B at
// 1.
UIPackage& PackageRegistry::Load(std::string_view name, std::optional<std::string_view> text,
                                 std::vector<std::string>& loading) {
  std::string key(name);
  if (!IsValidPackageName(name)) throw PackageError("invalid UI package name '" + key + "'");
  if (auto it = packages_.find(name); it != packages_.end()) {
    ++it->second.refs;
    return *it->second.package;
  }
  // A package enters packages_ only after its dependencies, so a cycle shows up here: if A needs B
  // and B needs A, loading is [A, B] when A comes up again.
  if (std::find(loading.begin(), loading.end(), key) != loading.end())
    throw PackageError("UI package '" + key + "' depends on itself");
  std::unique_ptr<UIPackage> package;
  if (text) {
    package = UIPackage::Parse(name, *text);
  } else {
    std::optional<std::string> loaded = source_ ? source_->LoadPackage(name) : std::nullopt;
    if (!loaded) throw PackageError("UI package '" + key + "' not found");
    package = UIPackage::Parse(name, *loaded);
  }
  loading.push_back(key);
  std::vector<std::string> held;
  try {
    for (const std::string& dep : package->dependencies()) {
      Load(dep, std::nullopt, loading);
      held.push_back(dep);
    }
  } catch (...) {
    // Gives back just the references this call took, so a failed load leaves other packages'
    // counts unchanged.
    for (const std::string& dep : held) Release(dep);
    throw;
  }
  loading.pop_back();
  auto& entry = packages_[key];
  entry.package = std::move(package);
  entry.refs = 1;
  return *entry.package;
}

bool PackageRegistry::RemovePackage(std::string_view name) {
  auto it = packages_.find(name);
  // A retained package can stay loaded at zero references; removing it again returns false.
  if (it == packages_.end() || it->second.refs <= 0) return false;
  Release(it->first);
  return true;
}

void PackageRegistry::Release(const std::string& name) {
  auto it = packages_.find(name);
  if (it == packages_.end()) return;
  if (it->second.refs > 0) --it->second.refs;
  if (it->second.refs > 0 || it->second.retained) return;
  // Copied because the erase destroys the package that owns the list. The name may be the erased
  // entry's own key, as RemovePackage passes it, so it is not read afterwards.
  std::vector<std::string> deps = it->second.package->dependencies();
  packages_.erase(it);
  for (const std::string& dep : deps) Release(dep);
}

void PackageRegistry::RemoveAllPackages() {
  // Ignores counts and the retained flag; package references handed out earlier dangle after this.
  packages_.clear();
}

UIPackage* PackageRegistry::GetByName(std::string_view name) const {
  auto it = packages_.find(name);
  return it == packages_.end() ? nullptr : it->second.package.get();
}

int PackageRegistry::RefCount(std::string_view name) const {
  auto it = packages_.find(name);
  return it == packages_.end() ? 0 : it->second.refs;
}

std::vector<std::string> PackageRegistry::PackageNames() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : packages_) names.push_back(name);
  return names;
}

const PackageItem* PackageRegistry::GetItem(std::string_view package, std::string_view item) const {
  UIPackage* p = GetByName(package);
  return p ? p->GetItem(item, branch_) : nullptr;
}

const PackageItem* PackageRegistry::GetItemByURL(std::string_view url) const {
  auto parsed = ParseURL(url);
  return parsed ? GetItem(parsed->package, parsed->item) : nullptr;
}

std::unique_ptr<GObject> PackageRegistry::CreateObject(std::string_view package,
                                                       std::string_view item) const {
  const PackageItem* pi = GetItem(package, item);
  if (!pi)
    throw PackageError("UI item '" + MakeURL(package, item) + "' not found" +
                       (GetByName(package) ? "" : " (package not loaded)"));
  return factory_.Build(*pi, *this);
}

std::unique_ptr<GObject> PackageRegistry::CreateObjectFromURL(std::string_view url) const {
  auto parsed = ParseURL(url);
  if (!parsed) throw PackageError("invalid UI URL '" + std::string(url) + "'");
  return CreateObject(parsed->package, parsed->item);
}

void PackageRegistry::SetBranch(std::string_view branch) {
  if (branch == branch_) return;
  // Stored before the event, so handlers that look up items already get the new branch's variants.
  branch_ = branch;
  onBranchChanged.Invoke();
}

}  // namespace gh::ui
