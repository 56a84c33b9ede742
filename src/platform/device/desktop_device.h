#pragma once
// Desktop stand-ins for the device's gallery, permissions and settings page,
// so a person can try the photo features on a workstation.
//
// The gallery "picks" local files from a list given by the configuration
// entry "Device" (field "GalleryFiles", an array of paths) or by the runner's
// command line. PickOne delivers the first file (none when the list is
// empty, as a cancelled pick); PickMany delivers every file, possibly none at
// all, or no list when multiple picking is switched off. Results arrive in
// the next frame of the world, as a device's would.
#include <string>
#include <vector>

#include "platform/device/gallery_picker.h"
#include "platform/device/permissions.h"
#include "platform/device/settings_page.h"
#include "platform/engine/routine.h"
#include "platform/log/logger.h"

namespace gh {

class ConfigDataSet;
class World;

struct DesktopDeviceSettings {
  std::vector<std::string> galleryFiles;
  bool pickMultiple = true;
  // State of the gallery permission at start; a request grants it unless it is Denied.
  PermissionState galleryPermission = PermissionState::Granted;

  // From the configuration entry "Device": "GalleryFiles" (array of paths),
  // "PickMultiple" (bool), "GalleryPermission" ("Granted", "Denied", "ShouldAsk").
  static DesktopDeviceSettings From(const ConfigDataSet& config);
};

class DesktopPermissions : public Permissions {
 public:
  explicit DesktopPermissions(PermissionState initial = PermissionState::Granted)
      : state_(initial) {}
  PermissionState Check(Permission) override { return state_; }
  PermissionState Request(Permission) override;
  void Set(PermissionState state) { state_ = state; }

 private:
  PermissionState state_;
};

class DesktopGalleryPicker : public GalleryPicker {
 public:
  // `permissions` (not owned) decides whether the picker opens.
  DesktopGalleryPicker(World& world, Permissions& permissions, std::vector<std::string> files = {},
                       bool pickMultiple = true);
  ~DesktopGalleryPicker() override;
  DesktopGalleryPicker(const DesktopGalleryPicker&) = delete;
  DesktopGalleryPicker& operator=(const DesktopGalleryPicker&) = delete;

  void SetFiles(std::vector<std::string> files) { files_ = std::move(files); }
  const std::vector<std::string>& files() const { return files_; }

  PermissionState PickOne(const PickRequest& request, OnePicked onPicked) override;
  PermissionState PickMany(const PickRequest& request, ManyPicked onPicked) override;

 private:
  static Routine DeliverNextFrame(std::function<void()> deliver);

  World& world_;
  Permissions& permissions_;
  std::vector<std::string> files_;
  bool pickMultiple_;
  Logger logger_{"Device"};
};

// Logs instead of opening a system page.
class DesktopSettingsPage : public SettingsPage {
 public:
  bool CanOpen() const override { return true; }
  void Open() override;
  int openCount() const { return openCount_; }

 private:
  int openCount_ = 0;
  Logger logger_{"Device"};
};

}  // namespace gh
