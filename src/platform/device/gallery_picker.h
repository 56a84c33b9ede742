#pragma once
// The photo gallery picker of the device. Opening it answers at once with the
// permission state the picker sees; the choice arrives later, on the main
// thread, as local file paths (none when the user cancels, and no list from
// PickMany on devices that cannot pick several).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/permissions.h"

namespace gh {

struct PickRequest {
  std::string title;  // title of the picker dialogue
  std::string mimeType = "image/*";
};

class GalleryPicker {
 public:
  using OnePicked = std::function<void(std::optional<std::string> path)>;
  using ManyPicked = std::function<void(std::optional<std::vector<std::string>> paths)>;

  virtual ~GalleryPicker() = default;
  virtual PermissionState PickOne(const PickRequest& request, OnePicked onPicked) = 0;
  virtual PermissionState PickMany(const PickRequest& request, ManyPicked onPicked) = 0;
};

// No gallery: never opens, never answers.
class NullGalleryPicker : public GalleryPicker {
 public:
  PermissionState PickOne(const PickRequest&, OnePicked) override {
    return PermissionState::Denied;
  }
  PermissionState PickMany(const PickRequest&, ManyPicked) override {
    return PermissionState::Denied;
  }
};

}  // namespace gh
