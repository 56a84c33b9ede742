/*
 * Lays out a patch folder and a built-in folder under a temporary directory and checks how names
 * are resolved against both. Load gives one text by its path without extension, LoadAll those
 * directly in a folder, and in both a patch file hides the built-in one of the same name. The
 * steps share one tree and later ones add to it, so their order matters.
 */
#include "platform/resources/text_assets.h"

#include <gtest/gtest.h>

#include <fstream>

namespace gh {
namespace {

TEST(TextAssets, ThePatchComesFirstThenTheBuiltInResources) {
  auto base =
      std::filesystem::temp_directory_path() / ("gh_text_assets_" + std::to_string(::getpid()));
  std::filesystem::create_directories(base / "patch" / "resources" / "sub");
  std::filesystem::create_directories(base / "builtin");
  // Each stream is a temporary that closes at the end of its statement, so the text is on disk
  // before it is loaded.
  std::ofstream(base / "patch" / "resources" / "languages.json") << "[patch]";
  std::ofstream(base / "builtin" / "languages.json") << "[builtin]";
  std::ofstream(base / "builtin" / "only.txt") << "builtin only";
  std::ofstream(base / "patch" / "resources" / "sub" / "deep.json") << "deep";
  // This file lies just outside both roots: "../secret" reaches it from builtin, "../../secret"
  // from patch/resources.
  std::ofstream(base / "secret.json") << "outside";
  TextAssets assets = TextAssets::For(base / "patch", base / "builtin");
  EXPECT_EQ(assets.Load("languages"), "[patch]");
  EXPECT_EQ(assets.Load("only"), "builtin only");
  EXPECT_EQ(assets.Load("sub/deep"), "deep");
  EXPECT_EQ(assets.Load("missing"), std::nullopt);
  for (const char* bad : {"../secret", "../../secret", "/etc/passwd", "", "sub/../../../secret"})
    EXPECT_EQ(assets.Load(bad), std::nullopt) << bad;

  // A folder's assets: named by path, the patch's before the built-in ones,
  // other files and sub-folders left out.
  std::filesystem::create_directories(base / "builtin" / "sub");
  std::ofstream(base / "builtin" / "sub" / "deep.json") << "builtin deep";
  std::ofstream(base / "builtin" / "sub" / "other.bytes") << "other";
  std::ofstream(base / "patch" / "resources" / "sub" / "image.png") << "not text";
  std::filesystem::create_directories(base / "patch" / "resources" / "sub" / "nested");
  std::ofstream(base / "patch" / "resources" / "sub" / "nested" / "x.json") << "x";
  std::vector<TextAssets::Entry> all = assets.LoadAll("sub");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "sub/deep");
  EXPECT_EQ(all[0].text, "deep");
  EXPECT_EQ(all[1].name, "sub/other");
  // "languages" exists in both folders but counts once.
  EXPECT_EQ(assets.LoadAll("").size(), 2u);  // languages, only
  for (const char* bad : {"..", "../patch", "/etc", "sub/..", "missing"})
    EXPECT_TRUE(assets.LoadAll(bad).empty()) << bad;
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace gh
