/*
 * Checks that one DeviceServices object sets up the preferences, photo and bundle services from
 * configuration, and takes them down again when it is destroyed. The helpers are reached through
 * static calls, so the tests look at them while the object lives, after it is gone and after a
 * failed construction.
 */
#include "util/device_services.h"

#include <gtest/gtest.h>

#include "platform/engine/world.h"
#include "platform/framework/config_data_set.h"
#include "util/bundle_fixture.h"
#include "util/feedback_helper.h"
#include "util/player_prefs_encrypt.h"

namespace Game {
namespace {

TEST(DeviceServices, SetsUpAndTearsDownTheServicesOfARun) {
  gh::testing::BundleFolder folder;
  gh::World world;
  world.application().persistentDataPath = (folder.root() / "data").string();
  auto config = gh::ConfigDataSet::FromText(
      R"({"Prefs": {"sKEY": "gamehost-development-prefs-key!!", "sIV": "Z2FtZWhvc3QtZGV2LWl2IQ=="},
          "Device": {"GalleryPermission": "ShouldAsk"}})");
  {
    // The inner scope ends the services' life before the checks that follow it.
    DeviceServices services(world, config, folder.root() / "patch");
    PlayerPrefsEncrypt::SetInt("k", 5);
    EXPECT_EQ(PlayerPrefsEncrypt::GetInt("k", 0), 5);
    EXPECT_EQ(FeedbackHelper::CheckPermission(), "ShouldAsk");
    EXPECT_EQ(FeedbackHelper::FileCachePath(), folder.root() / "data" / "caches" / "images");
    EXPECT_EQ(gh::ResourceManager::Instance(), &services.resources());
    // Bundles are looked for in a "bundles" folder below the given patch folder.
    EXPECT_EQ(services.resources().bundleRoot(), folder.root() / "patch" / "bundles");
    EXPECT_EQ(world.Service<gh::ResourceManager>(), &services.resources());
  }
  EXPECT_EQ(gh::ResourceManager::Instance(), nullptr);
  EXPECT_EQ(world.Service<gh::GalleryPicker>(), nullptr);
  // Without services a permission query still answers, with "Denied", whereas preferences throw.
  EXPECT_EQ(FeedbackHelper::CheckPermission(), "Denied");
  EXPECT_THROW(PlayerPrefsEncrypt::HasKey("k"), gh::PrefsError);

  // The store was saved as it closed.
  gh::PreferenceStore store(gh::PreferenceStore::DefaultPath(folder.root() / "data"));
  // Entries are stored under the hash of their key, so a plain "k" would not be found here.
  EXPECT_TRUE(store.HasKey(PlayerPrefsEncrypt::GetHash("k")));

  // A refused setting leaves nothing half set up.
  auto bad = gh::ConfigDataSet::FromText(R"({"Device": {"GalleryPermission": "Perhaps"}})");
  // A constructor that throws leaves the caller no object to destroy, so it has to undo its own
  // set-up.
  EXPECT_THROW(DeviceServices(world, bad, folder.root()), gh::ConfigError);
  EXPECT_EQ(gh::ResourceManager::Instance(), nullptr);
}

TEST(DeviceServices, MissingCipherSettingsShowOnFirstUse) {
  gh::testing::BundleFolder folder;
  gh::World world;
  world.application().persistentDataPath = folder.root().string();
  // An empty configuration is accepted here; the error waits for the first preference call and
  // names the setting.
  DeviceServices services(world, gh::ConfigDataSet(), folder.root());
  try {
    PlayerPrefsEncrypt::GetString("x", "");
    FAIL() << "no error";
  } catch (const gh::PrefsError& e) {
    EXPECT_NE(std::string(e.what()).find("Prefs.sKEY"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace Game
