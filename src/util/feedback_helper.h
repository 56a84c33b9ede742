#pragma once
// Feedback photos: the gallery permission, picking images, copying each
// picked image into an app-private cache under a content-addressed name, and
// packing an image for upload as one text value.
//
// A cached image is named by the 32 lowercase hex digits of the MD5 of its
// bytes plus the picked file's extension in lower case ("IMG_1.JPG" becomes
// "<digest>.jpg"); nothing else of the picked name is used, so no picked name
// can reach outside the cache folder. Copies are written to a temporary file
// and renamed, so a cache entry is either whole or absent.
//
// Errors never reach the caller as exceptions: a failed copy is logged and
// gives none, a failed pack the empty string.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/gallery_picker.h"
#include "platform/device/permissions.h"
#include "platform/device/settings_page.h"

namespace gh {
class World;
}

namespace Game {

class FeedbackHelper {
 public:
  // The cached paths of the picked images; a single pick whose copy failed
  // holds one none.
  using PathList = std::vector<std::optional<std::string>>;
  using ChoosePhotoCallback = std::function<void(const PathList& pathList)>;

  struct Devices {
    gh::GalleryPicker* picker = nullptr;       // not owned; none: no gallery
    gh::Permissions* permissions = nullptr;    // not owned; none: everything denied
    gh::SettingsPage* settingsPage = nullptr;  // not owned; none: cannot open
  };

  // Start-up: the device services and the persistent data folder, whose
  // "caches/images" becomes the cache folder.
  static void Configure(Devices devices, const std::filesystem::path& persistentDataPath);
  // The same with the services registered in the world and its application's folder.
  static void Configure(gh::World& world);
  static void Reset();

  static const std::filesystem::path& FileCachePath();

  static std::string CheckPermission();
  static std::string RequestPermission();
  static bool CanOpenSettings();
  static void OpenSettings();
  // Open the picker for one or several images; the permission state name the
  // picker reports at once. The choice arrives later through `callback`.
  static std::string ChooseOnePhoto(std::string_view title, ChoosePhotoCallback callback);
  static std::string ChoosePhoto(std::string_view title, ChoosePhotoCallback callback);
  static std::string GetPhotoUrl(std::string_view path);
  // "<ext>|<Base64 of the file>", ext lower case without its dot; "" on any error.
  static std::string PackImageUploadData(const std::filesystem::path& path);

  // Host-only.
  static std::optional<std::string> SaveFile(const std::filesystem::path& readableFile);
  static std::string GetFileContentMd5(std::span<const std::uint8_t> buffer);
  // The file's extension in lower case with its dot; "" when it has none or
  // when it holds anything but ASCII letters and digits.
  static std::string CacheExtension(const std::filesystem::path& file);
};

}  // namespace Game
