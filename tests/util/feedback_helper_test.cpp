/*
 * Exercises the path of a photo from the gallery into the image cache and on to the upload text,
 * along with permissions and the settings page. The helper is static, so the fixture configures it
 * with its own picker, permissions and settings page before each test and resets it afterwards. A
 * pick returns a permission state at once and delivers its photos later through a callback, which
 * the tests call by hand or let a world tick deliver. Cached files are named by the digest of
 * their contents, so the expected paths can be computed from the bytes written.
 */
#include "util/feedback_helper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "platform/device/desktop_device.h"
#include "platform/engine/world.h"
#include "platform/framework/config_data_set.h"
#include "platform/log/logger.h"
#include "platform/prefs/crypto.h"

namespace Game {
namespace {

namespace fs = std::filesystem;

// A picker the test answers by hand.
class TestPicker : public gh::GalleryPicker {
 public:
  gh::PermissionState PickOne(const gh::PickRequest& request, OnePicked onPicked) override {
    requests.push_back("one:" + request.title + ":" + request.mimeType);
    one.push_back(std::move(onPicked));
    return state;
  }
  gh::PermissionState PickMany(const gh::PickRequest& request, ManyPicked onPicked) override {
    requests.push_back("many:" + request.title + ":" + request.mimeType);
    many.push_back(std::move(onPicked));
    return state;
  }
  // Both kinds of pick return this state. The callback is queued whatever the state is, so a test
  // decides by itself whether an answer follows.
  gh::PermissionState state = gh::PermissionState::Granted;
  std::vector<std::string> requests;
  std::vector<OnePicked> one;
  std::vector<ManyPicked> many;
};

// Reads in binary so that the bytes compare exactly; a file that cannot be opened gives an empty
// string.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FeedbackHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    // The process id keeps parallel test runs apart, and the counter keeps the tests of one
    // process apart.
    dir_ = fs::temp_directory_path() /
           ("gh_feedback_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "gallery");
    // The helper gets pointers to fixture members. The "data" folder is not created here, so
    // saving has to create the cache folder itself.
    FeedbackHelper::Configure({&picker_, &permissions_, &settings_}, dir_ / "data");
  }
  void TearDown() override {
    // Comes first because the static helper would otherwise outlive the members it points to.
    FeedbackHelper::Reset();
    fs::remove_all(dir_);
  }
  // Does not create folders, so a name with a subfolder needs that folder beforehand. The
  // temporary stream closes at the end of its statement, which puts the bytes on disk before the
  // path is returned.
  fs::path Photo(const std::string& name, const std::string& bytes) {
    fs::path file = dir_ / "gallery" / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  // Gives 0 before the first save: directory_iterator throws on a missing folder, hence the check.
  size_t CachedFiles() const {
    size_t n = 0;
    if (fs::exists(FeedbackHelper::FileCachePath()))
      for ([[maybe_unused]] auto& entry : fs::directory_iterator(FeedbackHelper::FileCachePath()))
        ++n;
    return n;
  }

  fs::path dir_;
  TestPicker picker_;
  gh::DesktopPermissions permissions_{gh::PermissionState::ShouldAsk};
  gh::DesktopSettingsPage settings_;
};

TEST_F(FeedbackHelperTest, CacheLivesUnderThePersistentDataFolder) {
  EXPECT_EQ(FeedbackHelper::FileCachePath(), dir_ / "data" / "caches" / "images");
}

TEST_F(FeedbackHelperTest, SamePhotoTwiceIsCachedOnceUnderItsDigest) {
  fs::path photo = Photo("IMG_1.JPG", "jpeg bytes");
  auto first = FeedbackHelper::SaveFile(photo);
  ASSERT_TRUE(first);
  // The name comes from the contents and not from "IMG_1"; the extension is kept in lower case.
  EXPECT_EQ(fs::path(*first).filename(), gh::crypto::Md5Hex("jpeg bytes") + ".jpg");
  EXPECT_EQ(fs::path(*first).parent_path(), FeedbackHelper::FileCachePath());
  EXPECT_EQ(ReadText(*first), "jpeg bytes");

  // A second save finds the entry and does not write it again.
  std::ofstream(*first, std::ios::binary) << "marker";
  auto second = FeedbackHelper::SaveFile(Photo("copy.jpg", "jpeg bytes"));
  EXPECT_EQ(second, first);
  EXPECT_EQ(ReadText(*first), "marker");
  EXPECT_EQ(CachedFiles(), 1u);
}

TEST_F(FeedbackHelperTest, CachedNamesAreTheDigestAndASafeExtensionOnly) {
  struct Case {
    std::string name, ext;
  };
  // The last extension counts, so "a.tar.GZ" gives ".gz". A name with a single leading dot has no
  // extension, and a space or backslash drops the whole extension instead of just that character.
  for (const Case& c :
       {Case{"photo.PNG", ".png"}, Case{"noext", ""}, Case{"dot.", ""}, Case{".hidden", ""},
        Case{"a.tar.GZ", ".gz"}, Case{"x.j pg", ""}, Case{"x.jp\\g", ""}, Case{"..", ""}}) {
    EXPECT_EQ(FeedbackHelper::CacheExtension(c.name), c.ext) << c.name;
  }
  // A backslash is an ordinary character in POSIX file names, so the photo is one file named
  // "..\..\x.JPG" inside "..evil.d". Neither part may influence where the copy lands.
  fs::create_directories(dir_ / "gallery" / "..evil.d");
  auto saved = FeedbackHelper::SaveFile(Photo("..evil.d/..\\..\\x.JPG", "data"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(fs::path(*saved).parent_path(), FeedbackHelper::FileCachePath());
  EXPECT_EQ(fs::path(*saved).filename(), gh::crypto::Md5Hex("data") + ".jpg");
}

TEST_F(FeedbackHelperTest, PackingGivesTheLowerCaseExtensionAndBase64) {
  // The upload text is the extension without its dot, a bar, then the Base64 of the bytes.
  EXPECT_EQ(FeedbackHelper::PackImageUploadData(Photo("photo.PNG", "png!")),
            "png|" + gh::crypto::Base64Encode("png!"));
  // The bar stays when there is no extension, so the text can still be split at it.
  EXPECT_EQ(FeedbackHelper::PackImageUploadData(Photo("raw", "abc")), "|YWJj");
  // A missing file and a folder both give an empty text instead of an exception.
  EXPECT_EQ(FeedbackHelper::PackImageUploadData(dir_ / "missing.png"), "");
  EXPECT_EQ(FeedbackHelper::PackImageUploadData(dir_ / "gallery"), "");
}

TEST_F(FeedbackHelperTest, DigestOfAnEmptyBuffer) {
  // An empty buffer is hashed like any other; this is the well-known MD5 of zero bytes.
  EXPECT_EQ(FeedbackHelper::GetFileContentMd5({}), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(FeedbackHelperTest, SinglePickCachesAndCallsBack) {
  std::vector<FeedbackHelper::PathList> results;
  auto callback = [&](const FeedbackHelper::PathList& list) { results.push_back(list); };
  EXPECT_EQ(FeedbackHelper::ChooseOnePhoto("Pick", callback), "Granted");
  ASSERT_EQ(picker_.requests, std::vector<std::string>{"one:Pick:image/*"});
  EXPECT_TRUE(results.empty());  // the choice comes later

  // Entries are optional paths, which is why the checks below dereference them.
  picker_.one[0](Photo("a.png", "A").string());
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].size(), 1u);
  EXPECT_EQ(fs::path(*results[0][0]).filename(), gh::crypto::Md5Hex("A") + ".png");

  // A cancelled pick calls nothing; a failed copy gives one none and a warning.
  FeedbackHelper::ChooseOnePhoto("Pick", callback);
  picker_.one[1](std::nullopt);
  EXPECT_EQ(results.size(), 1u);
  gh::LogCapture log;
  FeedbackHelper::ChooseOnePhoto("Pick", callback);
  std::string missing = (dir_ / "gone.png").string();
  picker_.one[2](missing);
  ASSERT_EQ(results.size(), 2u);
  // The callback still runs after a failed copy, so a caller must test the entry before using it.
  EXPECT_EQ(results[1], FeedbackHelper::PathList{std::nullopt});
  EXPECT_EQ(log.Count(gh::LogLevel::Warning, "Save file " + missing + " error:", "FeedbackHelper"),
            1u);
}

TEST_F(FeedbackHelperTest, MultiplePickKeepsTheCopiesThatWorked) {
  std::vector<FeedbackHelper::PathList> results;
  EXPECT_EQ(FeedbackHelper::ChoosePhoto(
                "Several", [&](const FeedbackHelper::PathList& list) { results.push_back(list); }),
            "Granted");
  ASSERT_EQ(picker_.many.size(), 1u);
  // The failed copy is left out and not marked by an empty entry, so positions shift: "two" is
  // third in the choice but second in the result. ".JPEG" is lowered to ".jpeg", not shortened to
  // ".jpg".
  picker_.many[0](std::vector<std::string>{Photo("1.jpg", "one").string(),
                                           (dir_ / "missing.jpg").string(),
                                           Photo("2.JPEG", "two").string()});
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].size(), 2u);
  EXPECT_EQ(fs::path(*results[0][0]).filename(), gh::crypto::Md5Hex("one") + ".jpg");
  EXPECT_EQ(fs::path(*results[0][1]).filename(), gh::crypto::Md5Hex("two") + ".jpeg");
}

TEST_F(FeedbackHelperTest, MultiplePickWithoutAListFallsBackToASinglePick) {
  std::vector<FeedbackHelper::PathList> results;
  FeedbackHelper::ChoosePhoto(
      "Title", [&](const FeedbackHelper::PathList& list) { results.push_back(list); });
  // No list at all differs from an empty list: it starts a single pick with the same title and
  // hands the caller's callback on to it.
  picker_.many[0](std::nullopt);
  EXPECT_EQ(picker_.requests,
            (std::vector<std::string>{"many:Title:image/*", "one:Title:image/*"}));
  ASSERT_EQ(picker_.one.size(), 1u);
  picker_.one[0](Photo("p.gif", "G").string());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].size(), 1u);
}

TEST_F(FeedbackHelperTest, PermissionsAndSettingsPage) {
  EXPECT_EQ(FeedbackHelper::CheckPermission(), "ShouldAsk");
  // Asking turns ShouldAsk into Granted, and the next check sees the new state.
  EXPECT_EQ(FeedbackHelper::RequestPermission(), "Granted");
  EXPECT_EQ(FeedbackHelper::CheckPermission(), "Granted");
  EXPECT_TRUE(FeedbackHelper::CanOpenSettings());
  FeedbackHelper::OpenSettings();
  EXPECT_EQ(settings_.openCount(), 1);
  picker_.state = gh::PermissionState::Denied;
  // A null callback is accepted when starting a pick; no answer is delivered here.
  EXPECT_EQ(FeedbackHelper::ChooseOnePhoto("x", nullptr), "Denied");
  EXPECT_EQ(FeedbackHelper::GetPhotoUrl("/sdcard/a.png"), "file:////sdcard/a.png");

  // Without device services nothing opens and everything is denied.
  FeedbackHelper::Configure({}, dir_);
  EXPECT_EQ(FeedbackHelper::CheckPermission(), "Denied");
  EXPECT_EQ(FeedbackHelper::RequestPermission(), "Denied");
  EXPECT_FALSE(FeedbackHelper::CanOpenSettings());
  // Has no page to open and must simply return.
  FeedbackHelper::OpenSettings();
  EXPECT_EQ(FeedbackHelper::ChoosePhoto("x", nullptr), "Denied");
}

TEST_F(FeedbackHelperTest, DesktopGalleryDeliversConfiguredFilesNextFrame) {
  gh::World world;
  gh::DesktopPermissions permissions;
  fs::path a = Photo("a.png", "A"), b = Photo("b.png", "B");
  gh::DesktopGalleryPicker picker(world, permissions, {a.string(), b.string()});
  gh::DesktopSettingsPage settings;
  world.SetService<gh::GalleryPicker>(&picker);
  world.SetService<gh::Permissions>(&permissions);
  world.SetService<gh::SettingsPage>(&settings);
  world.application().persistentDataPath = (dir_ / "desktop").string();
  // This overload finds the services and the data folder through the world, so they are set
  // beforehand.
  FeedbackHelper::Configure(world);

  std::vector<FeedbackHelper::PathList> results;
  auto callback = [&](const FeedbackHelper::PathList& list) { results.push_back(list); };
  EXPECT_EQ(FeedbackHelper::ChoosePhoto("t", callback), "Granted");
  EXPECT_EQ(FeedbackHelper::ChooseOnePhoto("t", callback), "Granted");
  EXPECT_TRUE(results.empty());
  // One tick answers both waiting picks in the order they were made: two photos for the multiple
  // pick, one for the single pick.
  world.Tick(1.0 / 60);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].size(), 2u);
  EXPECT_EQ(results[1].size(), 1u);
  EXPECT_EQ(fs::path(*results[1][0]).parent_path(), dir_ / "desktop" / "caches" / "images");

  // An empty gallery answers a multiple pick with no photos, a single pick not at all.
  picker.SetFiles({});
  // Two picks add one result, taking the count from 2 to 3.
  FeedbackHelper::ChoosePhoto("t", callback);
  FeedbackHelper::ChooseOnePhoto("t", callback);
  world.Tick(1.0 / 60);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(results[2].empty());

  permissions.Set(gh::PermissionState::Denied);
  // A denied pick queues no answer, so the count stays at 3 after the tick.
  EXPECT_EQ(FeedbackHelper::ChooseOnePhoto("t", callback), "Denied");
  world.Tick(1.0 / 60);
  EXPECT_EQ(results.size(), 3u);
}

TEST(DesktopDeviceSettings, ReadFromTheConfiguration) {
  auto config = gh::ConfigDataSet::FromText(
      R"({"Device": {"GalleryFiles": ["a.png", "b.jpg"], "PickMultiple": false,
                     "GalleryPermission": "ShouldAsk"}})");
  auto settings = gh::DesktopDeviceSettings::From(config);
  EXPECT_EQ(settings.galleryFiles, (std::vector<std::string>{"a.png", "b.jpg"}));
  EXPECT_FALSE(settings.pickMultiple);
  EXPECT_EQ(settings.galleryPermission, gh::PermissionState::ShouldAsk);
  // An unknown permission name is refused while the settings are read, not replaced by a default.
  EXPECT_THROW(gh::DesktopDeviceSettings::From(
                   gh::ConfigDataSet::FromText(R"({"Device": {"GalleryPermission": "Maybe"}})")),
               gh::ConfigError);
}

}  // namespace
}  // namespace Game
