#pragma once
// Makes the toolkit's objects, and builds them from package items.
//
// Which class an object gets: the class bound to its item's URL
// (SetPackageItemExtension), else the class set for its kind
// (SetKindCreator: the text-field classes, say), else the toolkit's own.
// Both apply to every object built from a package, children included.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/ui_types.h"

namespace gh::ui {

class GObject;
class PackageRegistry;
class UIPackage;
struct PackageItem;

using ObjectCreator = std::function<std::unique_ptr<GObject>()>;

class ObjectFactory {
 public:
  void SetPackageItemExtension(std::string_view url, ObjectCreator creator);
  void SetKindCreator(ObjectType kind, ObjectCreator creator);
  void ClearOverrides();

  // An empty object of that kind.
  std::unique_ptr<GObject> NewObject(ObjectType kind) const;
  // The empty object an item is built into.
  std::unique_ptr<GObject> NewObject(const PackageItem& item) const;

  // The object an item describes, with its children and transitions.
  std::unique_ptr<GObject> Build(const PackageItem& item, const PackageRegistry& registry) const;

 private:
  std::unique_ptr<GObject> Build(const PackageItem& item, const PackageRegistry& registry,
                                 int depth) const;
  std::unique_ptr<GObject> BuildChild(const nlohmann::json& description, const UIPackage& package,
                                      const PackageRegistry& registry, int depth) const;
  const PackageItem* Resolve(std::string_view src, const UIPackage& package,
                             const PackageRegistry& registry) const;

  std::map<std::string, ObjectCreator, std::less<>> extensions_;
  std::map<ObjectType, ObjectCreator> kinds_;
};

}  // namespace gh::ui
