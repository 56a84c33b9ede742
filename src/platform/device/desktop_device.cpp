/*
 * Imitates the gallery, permissions and settings page of a device on a desktop. A pick checks the
 * permission first and returns that state at once. Only when it is Granted does a routine, owned
 * by the picker, hand over the result a frame later.
 */
#include "platform/device/desktop_device.h"

#include "platform/engine/world.h"
#include "platform/framework/config_data_set.h"

namespace gh {

DesktopDeviceSettings DesktopDeviceSettings::From(const ConfigDataSet& config) {
  DesktopDeviceSettings settings;
  // The struct's own defaults serve as fallbacks, so they are written in one place.
  settings.galleryFiles =
      config.Value<std::vector<std::string>>("Device", "GalleryFiles", settings.galleryFiles);
  settings.pickMultiple = config.Value<bool>("Device", "PickMultiple", settings.pickMultiple);
  std::string permission = config.Value<std::string>("Device", "GalleryPermission", "Granted");
  auto state = ParsePermissionState(permission);
  // A misspelt state stops with an error rather than silently becoming some default.
  if (!state)
    throw ConfigError(
        "configuration setting Device.GalleryPermission must be one of Granted, "
        "Denied, ShouldAsk, not \"" +
        permission + "\"");
  settings.galleryPermission = *state;
  return settings;
}

PermissionState DesktopPermissions::Request(Permission) {
  // ShouldAsk turns into Granted, while Denied stays until Set changes it.
  if (state_ != PermissionState::Denied) state_ = PermissionState::Granted;
  return state_;
}

DesktopGalleryPicker::DesktopGalleryPicker(World& world, Permissions& permissions,
                                           std::vector<std::string> files, bool pickMultiple)
    : world_(world),
      permissions_(permissions),
      files_(std::move(files)),
      pickMultiple_(pickMultiple) {}

DesktopGalleryPicker::~DesktopGalleryPicker() {
  // Drops deliveries still waiting for their frame, so no callback runs after the picker is gone.
  world_.routines().StopAll(this);
}

// The function is taken by value because the coroutine outlives the call that started it; a
// reference would dangle after the suspension.
Routine DesktopGalleryPicker::DeliverNextFrame(std::function<void()> deliver) {
  co_await NextFrame{};
  deliver();
}

PermissionState DesktopGalleryPicker::PickOne(const PickRequest& request, OnePicked onPicked) {
  PermissionState state = permissions_.Check(Permission::ReadImages);
  // Without the permission the callback is never called; callers must act on the returned state.
  if (state != PermissionState::Granted) return state;
  logger_.Debug("Gallery \"{0}\" ({1}): picking one of {2} files", request.title, request.mimeType,
                files_.size());
  std::optional<std::string> path;
  // The choice is copied now, so a SetFiles before the next frame does not alter it.
  if (!files_.empty()) path = files_.front();
  world_.routines().Start(
      DeliverNextFrame([onPicked = std::move(onPicked), path = std::move(path)] {
        if (onPicked) onPicked(path);
      }),
      this);
  return state;
}

PermissionState DesktopGalleryPicker::PickMany(const PickRequest& request, ManyPicked onPicked) {
  PermissionState state = permissions_.Check(Permission::ReadImages);
  if (state != PermissionState::Granted) return state;
  logger_.Debug("Gallery \"{0}\" ({1}): picking {2} files", request.title, request.mimeType,
                files_.size());
  std::optional<std::vector<std::string>> paths;
  // Switched off gives no list, while switched on with no files gives an empty list; callers can
  // tell the two apart.
  if (pickMultiple_) paths = files_;
  world_.routines().Start(
      DeliverNextFrame([onPicked = std::move(onPicked), paths = std::move(paths)] {
        if (onPicked) onPicked(paths);
      }),
      this);
  return state;
}

void DesktopSettingsPage::Open() {
  ++openCount_;
  logger_.Info("The application's settings page would open here");
}

}  // namespace gh
