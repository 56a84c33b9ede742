#pragma once
// The device services of one run, set up in one place: the engine's
// preference store (in the persistent data folder) behind
// PlayerPrefsEncrypt, the gallery, permissions and settings page behind
// FeedbackHelper, the resource manager of the patch's asset bundles, and
// the device identity (identifiers and privacy consent) behind Utils.
//
// The desktop stand-ins read the configuration entry "Device" (see
// platform/device/desktop_device.h; relative "GalleryFiles" are taken from
// the patch directory, "Oaid", "SdkVersion" and "PrivacyAuthorized" in
// platform/device/device_identity.h); the cipher settings come from "Prefs".
// Create it after the world and before the Lua state; destroy it after the
// Lua state has closed and before the world goes.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/desktop_device.h"
#include "platform/prefs/preference_store.h"
#include "platform/resources/resource_manager.h"

namespace gh {
class ConfigDataSet;
class World;
namespace lua {
class Binder;
}
}  // namespace gh

namespace Game {

class DeviceServices {
 public:
  // `galleryFiles` (the runner's command line) are offered by the desktop
  // gallery before those of the configuration.
  DeviceServices(gh::World& world, const gh::ConfigDataSet& config,
                 const std::filesystem::path& patchDirectory,
                 std::vector<std::string> galleryFiles = {});
  ~DeviceServices();
  DeviceServices(const DeviceServices&) = delete;
  DeviceServices& operator=(const DeviceServices&) = delete;

  gh::PreferenceStore& preferences() { return *preferences_; }
  gh::ResourceManager& resources() { return *resources_; }

 private:
  gh::World& world_;
  std::unique_ptr<gh::PreferenceStore> preferences_;
  std::unique_ptr<gh::DesktopPermissions> permissions_;
  std::unique_ptr<gh::DesktopGalleryPicker> picker_;
  std::unique_ptr<gh::DesktopSettingsPage> settingsPage_;
  std::unique_ptr<gh::ResourceManager> resources_;
};

// Binds PlayerPrefsEncrypt, FeedbackHelper and AssetBundleCache into a Lua
// state; the factory "Game.FeedbackHelper.ChoosePhotoCallback" apart, in its
// own module after "Game.Billiards".
void RegisterDeviceLua(gh::lua::Binder& b);
void RegisterPlayerPrefsEncryptLua(gh::lua::Binder& b);
void RegisterFeedbackHelperLua(gh::lua::Binder& b);
void RegisterChoosePhotoCallbackLua(gh::lua::Binder& b);
void RegisterAssetBundleCacheLua(gh::lua::Binder& b);

}  // namespace Game
