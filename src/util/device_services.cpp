#include "util/device_services.h"

#include "platform/device/device_identity.h"
#include "platform/engine/world.h"
#include "platform/framework/config_data_set.h"
#include "util/feedback_helper.h"
#include "util/player_prefs_encrypt.h"

namespace Game {

DeviceServices::DeviceServices(gh::World& world, const gh::ConfigDataSet& config,
                               const std::filesystem::path& patchDirectory,
                               std::vector<std::string> galleryFiles)
    : world_(world) {
  auto device = gh::DesktopDeviceSettings::From(config);  // the one setting that may be refused
  const std::filesystem::path data = world.application().persistentDataPath;
  preferences_ = std::make_unique<gh::PreferenceStore>(gh::PreferenceStore::DefaultPath(data));

  // Configured gallery files may be given relative to the patch.
  for (const std::string& file : device.galleryFiles) {
    std::filesystem::path path(file);
    galleryFiles.push_back(path.is_relative() ? (patchDirectory / path).string() : file);
  }
  permissions_ = std::make_unique<gh::DesktopPermissions>(device.galleryPermission);
  picker_ = std::make_unique<gh::DesktopGalleryPicker>(
      world, *permissions_, std::move(galleryFiles), device.pickMultiple);
  settingsPage_ = std::make_unique<gh::DesktopSettingsPage>();
  resources_ =
      std::make_unique<gh::ResourceManager>(world, gh::ResourceManager::BundleRoot(patchDirectory));

  // Nothing below throws: the statics never point at a half-made set.
  PlayerPrefsEncrypt::Configure(preferences_.get(), PlayerPrefsEncrypt::SettingsFrom(config));
  world.SetService<gh::Permissions>(permissions_.get());
  world.SetService<gh::GalleryPicker>(picker_.get());
  world.SetService<gh::SettingsPage>(settingsPage_.get());
  world.SetService<gh::ResourceManager>(resources_.get());
  gh::DeviceIdentity::Of(world).Configure(config);
  FeedbackHelper::Configure(world);
}

DeviceServices::~DeviceServices() {
  world_.SetService<gh::ResourceManager>(nullptr);
  world_.SetService<gh::SettingsPage>(nullptr);
  world_.SetService<gh::GalleryPicker>(nullptr);
  world_.SetService<gh::Permissions>(nullptr);
  FeedbackHelper::Reset();
  PlayerPrefsEncrypt::Reset();
  // Members go in reverse order; the store saves what is pending as it closes.
}

void RegisterDeviceLua(gh::lua::Binder& b) {
  RegisterPlayerPrefsEncryptLua(b);
  RegisterFeedbackHelperLua(b);
  RegisterAssetBundleCacheLua(b);
}

}  // namespace Game
