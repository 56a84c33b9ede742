#pragma once
// One item of a UI package: a component, an image, a sound or other data.
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/ui/ui_types.h"

namespace gh::ui {

class UIPackage;

enum class PackageItemType { Component, Image, Sound, Misc };

struct PackageItem {
  const UIPackage* owner = nullptr;
  std::string name;
  PackageItemType type = PackageItemType::Component;
  // For components: the kind built from it (Component, Button, Label, ProgressBar).
  ObjectType objectType = ObjectType::Component;
  float width = 0, height = 0;
  // Image: the texture's resource name; sound: the clip's file in the patch.
  std::string file;
  // The item's description as the package gives it.
  nlohmann::json description;
  // Branch name → the item used instead while that branch is current.
  std::map<std::string, std::string, std::less<>> branches;

  std::string url() const;
};

}  // namespace gh::ui
