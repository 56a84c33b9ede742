/*
 * Reads a JSON package description into named items and finds them by name, if wanted through a
 * branch. Parse throws PackageError at the first broken rule, so the caller gets a complete
 * package or none. Names and files are checked while items are read, and component trees by
 * CheckChildren; branch targets have to wait until all items are known, since an item may name one
 * that comes later. The package owns its items, and both GetItem overloads return pointers into
 * it.
 */
#include "platform/ui/ui_package.h"

#include "platform/ui/json_fields.h"
#include "platform/ui/package_error.h"
#include "platform/ui/package_url.h"

namespace gh::ui {

// An item without an owner gets an empty package name in its URL.
std::string PackageItem::url() const {
  return MakeURL(owner ? owner->name() : "", name);
}

namespace {

// The message starts with "UI package", which the catch block in Parse relies on to pass it on
// unchanged.
void CheckResourceName(const std::string& package, const std::string& item, std::string_view field,
                       const std::string& value) {
  if (!IsValidResourceName(value))
    throw PackageError("UI package '" + package + "': item '" + item + "' has an invalid " +
                       std::string(field) + " '" + value + "'");
}

// Every resource name a description holds ("image" of children, at any depth) is confined too.
void CheckChildren(const std::string& package, const std::string& item, const nlohmann::json& d,
                   int depth) {
  // Bounds the recursion on deeply nested input. The item itself is depth 0, so 32 levels below it
  // are accepted and the next one throws.
  if (depth > 32)
    throw PackageError("UI package '" + package + "': item '" + item + "' nests too deep");
  if (!d.is_object()) return;
  // Only a string is checked here; an "image" of another type is passed over without an error.
  if (auto it = d.find("image"); it != d.end() && it->is_string())
    CheckResourceName(package, item, "image", it->get<std::string>());
  for (const char* key : {"children", "items"})
    if (auto it = d.find(key); it != d.end() && it->is_array())
      for (const auto& child : *it) CheckChildren(package, item, child, depth + 1);
}

}  // namespace

std::unique_ptr<UIPackage> UIPackage::Parse(std::string_view name, std::string_view text) {
  std::string pkg(name);
  if (!IsValidPackageName(name)) throw PackageError("invalid UI package name '" + pkg + "'");
  // With exceptions turned off, malformed text gives a discarded value, which the next test turns
  // into a PackageError.
  nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object())
    throw PackageError("UI package '" + pkg + "' is not a JSON object");
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<UIPackage> p(new UIPackage());
  p->name_ = pkg;
  // The name inside the file is optional, but if present it must equal the requested one.
  if (auto it = root.find("name"); it != root.end()) {
    if (!it->is_string() || it->get<std::string>() != pkg)
      throw PackageError("UI package '" + pkg + "' names itself otherwise");
  }
  if (auto it = root.find("dependencies"); it != root.end()) {
    if (!it->is_array())
      throw PackageError("UI package '" + pkg + "': 'dependencies' must be an array");
    for (const auto& dep : *it) {
      if (!dep.is_string() || !IsValidPackageName(dep.get<std::string>()))
        throw PackageError("UI package '" + pkg + "' has an invalid dependency");
      p->dependencies_.push_back(dep.get<std::string>());
    }
  }
  auto items = root.find("items");
  if (items == root.end() || !items->is_object())
    throw PackageError("UI package '" + pkg + "' has no 'items' object");
  // The parsed object holds each key once, so no two items share a name.
  for (const auto& [itemName, d] : items->items()) {
    if (!IsValidItemName(itemName))
      throw PackageError("UI package '" + pkg + "' has an invalid item name '" + itemName + "'");
    if (!d.is_object())
      throw PackageError("UI package '" + pkg + "': item '" + itemName + "' is not an object");
    auto item = std::make_unique<PackageItem>();
    // A plain back pointer: the package stays at the same address when its unique_ptr is returned.
    item->owner = p.get();
    item->name = itemName;
    try {
      // An item without a "type" is a component.
      std::string type = json_fields::String(d, "type", "component");
      if (type == "component") {
        item->type = PackageItemType::Component;
        std::string ext = json_fields::String(d, "extension", "Component");
        // ParseObjectType ignores case, so "Button" finds "button". It also knows kinds such as
        // "list", which the test below refuses as extensions.
        auto kind = ParseObjectType(ext);
        if (!kind || (*kind != ObjectType::Component && *kind != ObjectType::Button &&
                      *kind != ObjectType::Label && *kind != ObjectType::ProgressBar))
          throw PackageError("extension must be Component, Button, Label or ProgressBar");
        item->objectType = *kind;
        CheckChildren(pkg, itemName, d, 0);
      } else if (type == "image") {
        item->type = PackageItemType::Image;
        item->objectType = ObjectType::Image;
        item->file = json_fields::String(d, "file");
        CheckResourceName(pkg, itemName, "file", item->file);
      } else if (type == "sound") {
        item->type = PackageItemType::Sound;
        item->file = json_fields::String(d, "file");
        CheckResourceName(pkg, itemName, "file", item->file);
      } else if (type == "misc") {
        // No "file" is read for this type; whatever the item holds stays available in its
        // description.
        item->type = PackageItemType::Misc;
      } else {
        throw PackageError("type must be component, image, sound or misc");
      }
      item->width = json_fields::Number(d, "width", 0);
      item->height = json_fields::Number(d, "height", 0);
      if (const nlohmann::json* branches = json_fields::Find(d, "branches")) {
        if (!branches->is_object())
          throw PackageError("'branches' must map branch names to item names");
        for (const auto& [branch, alt] : branches->items()) {
          if (!IsValidItemName(branch) || !alt.is_string() ||
              !IsValidItemName(alt.get<std::string>()))
            throw PackageError("'branches' must map branch names to item names");
          item->branches.emplace(branch, alt.get<std::string>());
        }
      }
    } catch (const PackageError& e) {
      // Messages that already name the package pass through. Shorter ones get the package and item
      // put in front: "type must be ..." becomes "UI package 'p': item 'i': type must be ...".
      if (std::string_view(e.what()).rfind("UI package", 0) == 0) throw;
      throw PackageError("UI package '" + pkg + "': item '" + itemName + "': " + e.what());
    }
    item->description = d;
    p->items_.push_back(std::move(item));
  }
  // Branch variants must exist.
  for (const auto& item : p->items_)
    for (const auto& [branch, alt] : item->branches)
      if (!p->GetItem(alt))
        throw PackageError("UI package '" + pkg + "': item '" + item->name + "' has a branch '" +
                           branch + "' to the missing item '" + alt + "'");
  return p;
}

// A linear search; the pointer is valid as long as the package lives, and null means the name is
// unknown.
const PackageItem* UIPackage::GetItem(std::string_view name) const {
  for (const auto& item : items_)
    if (item->name == name) return item.get();
  return nullptr;
}

// Null only when the base name is unknown; an empty or unlisted branch gives the base item. One
// step is taken: the variant's own branches are not followed.
const PackageItem* UIPackage::GetItem(std::string_view name, std::string_view branch) const {
  const PackageItem* item = GetItem(name);
  if (!item || branch.empty()) return item;
  auto it = item->branches.find(branch);
  if (it == item->branches.end()) return item;
  const PackageItem* alt = GetItem(it->second);
  return alt ? alt : item;
}

}  // namespace gh::ui
