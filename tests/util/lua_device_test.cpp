// The device services as scripts see them, on a real Lua state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/lua/lua_fixture.h"
#include "platform/prefs/crypto.h"
#include "util/asset_bundle_cache.h"
#include "util/bundle_fixture.h"
#include "util/device_services.h"
#include "util/feedback_helper.h"
#include "util/player_prefs_encrypt.h"

namespace Game {
namespace {

namespace fs = std::filesystem;

// Keeps callbacks for the test to call once the script has returned. The two picks return
// different states, so a script result shows which of them it came from.
class QueuedPicker : public gh::GalleryPicker {
 public:
  gh::PermissionState PickOne(const gh::PickRequest&, OnePicked onPicked) override {
    one.push_back(std::move(onPicked));
    return gh::PermissionState::Granted;
  }
  gh::PermissionState PickMany(const gh::PickRequest&, ManyPicked onPicked) override {
    many.push_back(std::move(onPicked));
    return gh::PermissionState::ShouldAsk;
  }
  std::vector<OnePicked> one;
  std::vector<ManyPicked> many;
};

// Binds the device services into the Lua state and configures the static helpers with this
// fixture's store and picker, so scripts run against a temporary folder.
class LuaDeviceTest : public gh::lua::testing::LuaTest {
 protected:
  LuaDeviceTest() {
    gh::lua::Binder b(state_);
    RegisterDeviceLua(b);
    RegisterChoosePhotoCallbackLua(b);
    fs::create_directories(bundles_.root() / "data");
    // The store is optional so that it can be opened here, after its folder has been created.
    store_.emplace(gh::PreferenceStore::DefaultPath(bundles_.root() / "data"));
    PlayerPrefsEncrypt::Configure(&*store_,
                                  {"gamehost-development-prefs-key!!", "Z2FtZWhvc3QtZGV2LWl2IQ=="});
    // Permissions and the settings page are left null, which scripts see as "Denied" and false.
    FeedbackHelper::Configure({&picker_, nullptr, nullptr}, bundles_.root() / "data");
    bundles_.Add("a", "x.txt", "a");
    bundles_.Add("b", "x.txt", "b");
  }
  // The body runs before the members are destroyed, so the static helpers let go of store_ and
  // picker_ while both still exist.
  ~LuaDeviceTest() override {
    PlayerPrefsEncrypt::Reset();
    FeedbackHelper::Reset();
  }

  gh::testing::BundleFolder bundles_;
  std::optional<gh::PreferenceStore> store_;
  QueuedPicker picker_;
  gh::World world_;
  gh::ResourceManager resources_{world_, bundles_.root(), {.workerThread = false}};
};

TEST_F(LuaDeviceTest, PreferencesOfEveryType) {
  // 4000000000 is above the signed 32-bit limit of 2147483647. 9007199254740991 is 2^53 - 1, the
  // top of the range where a double holds every integer exactly; "%.0f" prints it in full instead
  // of with an exponent.
  Run(R"(
    local P = Game.PlayerPrefsEncrypt
    P.SetInt("i", -7) P.SetUInt("u", 4000000000) P.SetLong("l", -9007199254740991)
    P.SetULong("ul", 9007199254740991) P.SetFloat("f", 0.5) P.SetBool("b", true)
    P.SetString("s", "hello")
    P.Save()
    result = table.concat({P.GetInt("i", 0), P.GetUInt("u", 0),
                           string.format("%.0f", P.GetLong("l", 0)),
                           string.format("%.0f", P.GetULong("ul", 0)), P.GetFloat("f", 0), tostring(P.GetBool("b", false)),
                           P.GetString("s", ""), P.GetInt("missing", 3), tostring(P.HasKey("s"))}, " ")
    P.DeleteKey("s")
    gone = not P.HasKey("s")
  )");
  EXPECT_EQ(Eval<std::string>("result"),
            "-7 4000000000 -9007199254740991 9007199254740991 0.5 true hello 3 true");
  EXPECT_TRUE(Eval<bool>("gone"));
  // The default is required.
  EXPECT_NE(ErrorOf("Game.PlayerPrefsEncrypt.GetString('s')").find("GetString"), std::string::npos);
  // Writes past the encryption under the hashed key; "#" is not a Base64 character, so reading it
  // must fail.
  store_->SetString(PlayerPrefsEncrypt::GetHash("bad"), "###");
  EXPECT_NE(ErrorOf("Game.PlayerPrefsEncrypt.GetInt('bad', 0)").find("Base64"), std::string::npos);
  // The failed read leaves the other entries and the Lua state usable.
  EXPECT_EQ(Eval<int>("Game.PlayerPrefsEncrypt.GetInt('i', 0)"), -7);
  Run("Game.PlayerPrefsEncrypt.DeleteAll() Game.PlayerPrefsEncrypt.Save()");
  // The script's DeleteAll reaches the fixture's own store, where the entry is looked up by its
  // hash.
  EXPECT_FALSE(store_->HasKey(PlayerPrefsEncrypt::GetHash("i")));
}

TEST_F(LuaDeviceTest, PhotosArriveAsArraysOfCachedPaths) {
  fs::path photo = bundles_.root() / "IMG.PNG";
  std::ofstream(photo, std::ios::binary) << "pixels";
  // Shows both callback forms: a plain function, and ChoosePhotoCallback, which passes an object
  // as self ahead of the paths.
  Run(R"(
    picked = {}
    state = Game.FeedbackHelper.ChooseOnePhoto("One", function(paths) picked[#picked + 1] = paths end)
    local owner = {name = "owner"}
    many = Game.FeedbackHelper.ChoosePhoto("Many",
        Game.FeedbackHelper.ChoosePhotoCallback(function(self, paths)
          picked[#picked + 1] = paths
          picked.self = self.name
        end, owner))
  )");
  EXPECT_EQ(Eval<std::string>("state"), "Granted");
  EXPECT_EQ(Eval<std::string>("many"), "ShouldAsk");
  ASSERT_EQ(picker_.one.size(), 1u);
  // The chunk has finished and its local owner is out of scope, so the stored callback must keep
  // the function and owner alive.
  picker_.one[0](photo.string());
  // The second path does not exist, so the script gets an array of one instead of a gap.
  picker_.many[0](std::vector<std::string>{photo.string(), "/no/such/file.jpg"});
  std::string cached =
      (FeedbackHelper::FileCachePath() / (gh::crypto::Md5Hex("pixels") + ".png")).string();
  // Lua arrays start at 1, so this is the first path of the first answer.
  EXPECT_EQ(Eval<std::string>("picked[1][1]"), cached);
  EXPECT_EQ(Eval<int>("#picked[2]"), 1);
  EXPECT_EQ(Eval<std::string>("picked[2][1]"), cached);
  EXPECT_EQ(Eval<std::string>("picked.self"), "owner");
  EXPECT_EQ(Eval<std::string>("Game.FeedbackHelper.PackImageUploadData(picked[1][1])"),
            "png|" + gh::crypto::Base64Encode("pixels"));
  EXPECT_EQ(Eval<std::string>("Game.FeedbackHelper.GetPhotoUrl('/a.png')"), "file:////a.png");
  EXPECT_EQ(Eval<std::string>("Game.FeedbackHelper.CheckPermission()"), "Denied");
  EXPECT_FALSE(Eval<bool>("Game.FeedbackHelper.CanOpenSettings()"));
  // Saving is left out of the binding; scripts get cached files through the pick callbacks.
  EXPECT_TRUE(Eval<bool>("Game.FeedbackHelper.SaveFile == nil"));
}

TEST_F(LuaDeviceTest, BundlesLoadWithProgressAndRelease) {
  // The action reads the counts through the global cache, which is assigned before the load
  // starts.
  Run(R"(
    events = {}
    cache = Game.AssetBundleCache.New(function(p) events[#events + 1] = string.format("%.2f", p) end)
    cache:AddAsyncAssetBundles({"a", "b"}, function()
      events[#events + 1] = "done " .. cache.LoadedCount .. "/" .. cache.TotalCount
    end)
  )");
  EXPECT_EQ(Eval<int>("#events"), 0);
  world_.Tick(1.0 / 60);
  // Scripts see the same order as C++ callers: the action finds 2 of 2 loaded and runs before the
  // 1.00 report.
  EXPECT_EQ(Eval<std::string>("table.concat(events, ' ')"), "0.50 done 2/2 1.00");
  EXPECT_EQ(resources_.RefCount("a"), 1);
  // Progress and completion callbacks may both be left out. Loading "b" twice in other adds one
  // reference, so clearing cache lowers the count from 2 to 1.
  Run(R"(
    cache:RemoveAssetBundle("a")
    other = Game.AssetBundleCache.New()
    other:AddAssetBundles({"b"})
    other:AddAsyncAssetBundles({"b"})
    cache:ClearAll()
  )");
  EXPECT_EQ(resources_.RefCount("a"), 0);
  EXPECT_EQ(resources_.RefCount("b"), 1);
  EXPECT_EQ(Eval<std::string>("events[#events]"), "1.00");
  EXPECT_EQ(Eval<int>("cache.TotalCount"), 0);
  // A name that climbs out of the bundle folder is refused, and the C++ exception reaches the
  // script as a Lua error.
  EXPECT_NE(ErrorOf("other:AddAssetBundles({'../a'})").find("invalid asset bundle name"),
            std::string::npos);
}

}  // namespace
}  // namespace Game
