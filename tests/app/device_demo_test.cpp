// The device services through the real runner: the sample patch's device
// demo stores preferences, picks and packs a photo from the desktop gallery,
// and loads and releases asset bundles; independent tools then read the
// preference store it left behind.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/framework/config_data_set.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using gh::test::RunProcess;
using gh::test::TempDir;
using namespace std::chrono_literals;

const char* kDeviceMain = R"(
function main()
  require("device_demo").run(function() Engine.Application.Quit(0) end)
end
)";

// A patch with the demo, its bundles and gallery, and a configuration that
// offers the gallery's screenshot.
void MakePatch(const TempDir& patch) {
  fs::path examples = fs::path(GAMEHOST_SOURCE_DIR) / "examples" / "patch";
  fs::copy_file(examples / "device_demo.lua", patch.path() / "device_demo.lua");
  fs::copy(examples / "bundles", patch.path() / "bundles", fs::copy_options::recursive);
  fs::copy(examples / "gallery", patch.path() / "gallery", fs::copy_options::recursive);
  patch.Write("main.lua", kDeviceMain);
  nlohmann::json config = gh::ConfigDataSet::Defaults().raw();
  config["Device"] = {{"GalleryFiles", {"gallery/Feedback_Screenshot.PNG"}}};
  patch.Write("config.json", config.dump(2));
}

std::string Shell(const std::string& command) {
  auto r = RunProcess({"/bin/sh", "-c", command}, 30s);
  EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.err;
  while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r.out;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char buffer[3];
  for (unsigned char c : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02x", c);
    out += buffer;
  }
  return out;
}

TEST(DeviceDemo, PreferencesPhotosAndBundlesThroughTheRunner) {
  TempDir patch, data;
  MakePatch(patch);
  // Bundles load on a worker thread, so the run is paced by the real clock
  // and bounded in real seconds; the demo quits as soon as it is done. (A
  // frame bound with --fast let a busy machine end the run first.)
  auto run = [&] {
    return RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--seconds", "30"}, 60s,
                      {"GAMEHOST_DATA_DIR=" + data.path().string()});
  };
  // A broken store from an earlier install neither stops the run nor the
  // preferences: it is moved aside and an empty one starts.
  data.Write("prefs.sqlite3", std::string(4096, 'g'));
  auto r = run();
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("cannot be read (file is not a database)"), std::string::npos) << r.err;
  size_t moved = 0;
  for (const auto& entry : fs::directory_iterator(data.path()))
    moved += entry.path().filename().string().rfind("prefs.sqlite3.unreadable-", 0) == 0;
  EXPECT_EQ(moved, 1u);
  for (const char* line :
       {"device demo: preferences ok, run 1", "device demo: gallery permission Granted",
        "device demo: bundles 50%", "device demo: bundles loaded 2/2",
        "device demo: bundles released, 0 held", "device demo: 1 photos packed"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " missing in:\n" << r.out;
  EXPECT_EQ(r.out.find("bundles 0%"), std::string::npos) << r.out;
  // The photo is cached under its digest with a lower-case extension.
  std::string digest =
      Shell("openssl md5 -r " + (patch.path() / "gallery" / "Feedback_Screenshot.PNG").string() +
            " | cut -d' ' -f1");
  fs::path cached = data.path() / "caches" / "images" / (digest + ".png");
  EXPECT_TRUE(fs::exists(cached)) << cached;
  EXPECT_NE(r.out.find("photo file:///" + cached.string() + " packed as png"), std::string::npos)
      << r.out;

  // The store on disk, read with sqlite3 and deciphered with openssl enc.
  fs::path store = data.path() / "prefs.sqlite3";
  std::string name = Shell("printf %s demo.string | openssl md5 -r | cut -d' ' -f1");
  std::string value = Shell("sqlite3 " + store.string() +
                            " \"SELECT value FROM prefs WHERE name = '" + name + "'\"");
  std::string plain =
      Shell("printf %s '" + value + "' | openssl enc -d -aes-256-cbc -nopad -base64 -A -K " +
            Hex("gamehost-development-prefs-key!!") + " -iv " + Hex("gamehost-dev-iv!") +
            " | tr -d '\\000'");
  EXPECT_EQ(plain, "hello");

  // A second run finds what the first saved.
  r = run();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("device demo: preferences ok, run 2"), std::string::npos) << r.out;
}

}  // namespace
