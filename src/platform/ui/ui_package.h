#pragma once
// A UI package: named items (components, images, sounds) described by one
// JSON file, and the names of the packages it depends on. The format is
// documented in docs/ui.md.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/package_item.h"

namespace gh::ui {

class UIPackage {
 public:
  // Parses a package file; PackageError names what is wrong.
  static std::unique_ptr<UIPackage> Parse(std::string_view name, std::string_view text);

  const std::string& name() const { return name_; }
  const std::vector<std::string>& dependencies() const { return dependencies_; }
  const std::vector<std::unique_ptr<PackageItem>>& items() const { return items_; }
  const PackageItem* GetItem(std::string_view name) const;
  // The item to use under a branch: its branch variant if it has one.
  const PackageItem* GetItem(std::string_view name, std::string_view branch) const;

 private:
  UIPackage() = default;
  std::string name_;
  std::vector<std::string> dependencies_;
  std::vector<std::unique_ptr<PackageItem>> items_;
};

}  // namespace gh::ui
