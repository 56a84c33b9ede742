// Installed patches on disk: atomic installs, checks at every open, and what
// an interrupted install or download leaves behind.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/framework/patch_fixture.h"
#include "platform/framework/patch_store.h"
#include "support/process.h"

namespace gh::patch {
namespace {

using gh::test::TempDir;

// Reads the bytes unchanged. A file that is missing gives an empty string and no error, so tests
// ask fs::exists when absence matters.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PatchStoreTest : public testing::Test {
 protected:
  // One file that the patches change and one that they repeat, to tell fetched files from those
  // the bundle already provides.
  void SetUp() override {
    bundle.Write("main.lua", "bundled main");
    bundle.Write("same.lua", "same");
  }
  // Stages every file the plan wants and installs; answers the store.
  PatchStore& InstallBuild(std::int64_t build, const test::Files& files) {
    auto manifest = test::ManifestOf("1.0.0", build, files);
    store.PrepareStaging(build);
    for (const auto& f : store.Plan(manifest, bundle.path()).download)
      PatchStore::WriteFileDurably(store.StagingDirectory(build) / f.path, files.at(f.path));
    // The plan is made again now that the files are staged: Plan leaves out of its downloads what
    // staging already holds with the right digest.
    store.Install(test::SignedDocument(manifest), manifest, store.Plan(manifest, bundle.path()));
    return store;
  }
  // Stands for a restart of the program: a new store knows nothing but what is on disk. problem
  // receives the reason when an installed patch is dropped.
  void Reopen(std::string& problem) {
    store = PatchStore(data.path(), "1.0.0");
    store.Open(test::kPublicKeyHex, problem);
  }

  TempDir data, bundle;
  PatchStore store{data.path(), "1.0.0"};
};

TEST_F(PatchStoreTest, OnlyChangedFilesAreFetchedStoredAndFoundAgain) {
  std::string problem;
  store.Open(test::kPublicKeyHex, problem);
  EXPECT_FALSE(store.installed());
  auto v2 =
      test::ManifestOf("1.0.0", 2, {{"main.lua", "v2"}, {"same.lua", "same"}, {"new.lua", "new"}});
  auto plan = store.Plan(v2, bundle.path());
  ASSERT_EQ(plan.download.size(), 2u);  // same.lua equals the bundled copy
  // main.lua with "v2" is 2 bytes and new.lua with "new" is 3.
  EXPECT_EQ(plan.DownloadBytes(), 5u);
  EXPECT_THROW(store.Install(test::SignedDocument(v2), v2, plan),
               PatchError);  // nothing staged yet

  InstallBuild(2, {{"main.lua", "v2"}, {"same.lua", "same"}, {"new.lua", "new"}});
  EXPECT_EQ(Read(store.LinkPath() / "main.lua"), "v2");
  // A file equal to the bundled copy is not stored in the patch, so a reader has to fall back to
  // the bundle for it.
  EXPECT_FALSE(fs::exists(store.LinkPath() / "same.lua"));
  EXPECT_FALSE(fs::exists(store.StagingDirectory(2)));

  Reopen(problem);
  EXPECT_EQ(problem, "");
  ASSERT_TRUE(store.installed());
  EXPECT_EQ(store.installed()->manifest.build, 2);
  // Build 3 keeps main.lua: only new.lua is fetched, and the old build goes.
  auto v3 = test::ManifestOf("1.0.0", 3, {{"main.lua", "v2"}, {"new.lua", "new3"}});
  // main.lua differs from the bundled copy but matches installed build 2, so it is taken from
  // there.
  plan = store.Plan(v3, bundle.path());
  ASSERT_EQ(plan.download.size(), 1u);
  EXPECT_EQ(plan.download[0].path, "new.lua");
  InstallBuild(3, {{"main.lua", "v2"}, {"new.lua", "new3"}});
  EXPECT_EQ(Read(store.LinkPath() / "new.lua"), "new3");
  EXPECT_FALSE(fs::exists(store.root() / "1_0_0.b2"));
}

TEST_F(PatchStoreTest, AnInstalledPatchThatNoLongerMatchesIsDropped) {
  // Each case damages one part of installed build 2: a file's content, the set of files, the
  // manifest, or the link. The expected text is a piece of the message Open must give.
  struct Case {
    const char* name;
    std::function<void(const fs::path& root)> spoil;
    const char* problem;
  } cases[] = {
      {"changed file",
       [](const fs::path& r) { std::ofstream(r / "1_0_0.b2" / "main.lua") << "evil"; }, "main.lua"},
      {"extra file", [](const fs::path& r) { std::ofstream(r / "1_0_0.b2" / "extra.lua") << "x"; },
       "extra.lua"},
      {"manifest", [](const fs::path& r) { std::ofstream(r / "1_0_0.b2.manifest.json") << "{}"; },
       "rejected"},
      {"link",
       [](const fs::path& r) {
         // The link is replaced, not followed, so build 2's folder is intact and only the link's
         // target is wrong.
         fs::remove(r / "1_0_0");
         fs::create_directory_symlink("/tmp", r / "1_0_0");
       },
       "outside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem;
    // The cases share one data folder, so each begins with a fresh store that finds no patch left
    // from the one before.
    store = PatchStore(data.path(), "1.0.0");
    store.Open(test::kPublicKeyHex, problem);
    InstallBuild(2, {{"main.lua", "v2"}});
    c.spoil(store.root());
    Reopen(problem);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_FALSE(store.installed());
    // symlink_status looks at the link itself. Plain exists follows it and would also answer false
    // for a link left dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(store.LinkPath())));
    EXPECT_FALSE(fs::exists(store.root() / "1_0_0.b2"));
  }
}

TEST_F(PatchStoreTest, AnInterruptedInstallLeavesTheOldPatchAndItsVerifiedDownloads) {
  std::string problem;
  store.Open(test::kPublicKeyHex, problem);
  InstallBuild(2, {{"main.lua", "v2"}});
  // What a process stopped in the middle of installing build 3 leaves: staged
  // downloads (one verified, one partial), a half-built tree, even the
  // finished folder and manifest without the switch of the link.
  PatchStore::WriteFileDurably(store.StagingDirectory(3) / "main.lua", "v3");
  std::ofstream(store.StagingDirectory(3) / "big.bin.part") << "half";
  fs::create_directories(store.root() / ".tmp-1_0_0.b3");
  // The folder and manifest of build 3 alone do not make it installed. The link decides, and it
  // still points to build 2, so Open removes these as leftovers.
  fs::create_directories(store.root() / "1_0_0.b3");
  std::ofstream(store.root() / "1_0_0.b3.manifest.json") << "{}";
  fs::create_directories(store.root() / ".staging" / "2_0_0.b9");  // another application version

  Reopen(problem);
  EXPECT_EQ(problem, "");
  ASSERT_TRUE(store.installed());
  EXPECT_EQ(store.installed()->manifest.build, 2);
  EXPECT_EQ(Read(store.LinkPath() / "main.lua"), "v2");
  EXPECT_FALSE(fs::exists(store.root() / ".tmp-1_0_0.b3"));
  EXPECT_FALSE(fs::exists(store.root() / "1_0_0.b3"));
  EXPECT_FALSE(fs::exists(store.root() / ".staging" / "2_0_0.b9"));
  // The same build again resumes: the verified file is not fetched again.
  auto v3 = test::ManifestOf("1.0.0", 3, {{"main.lua", "v3"}, {"big.bin", "whole"}});
  store.PrepareStaging(3);
  auto plan = store.Plan(v3, bundle.path());
  // The staging folder of build 3 survived the reopening. main.lua there has the digest the
  // manifest asks for, while big.bin.part does not count as big.bin and is fetched whole.
  ASSERT_EQ(plan.download.size(), 1u);
  EXPECT_EQ(plan.download[0].path, "big.bin");
  // Another build starts over.
  store.PrepareStaging(4);
  EXPECT_FALSE(fs::exists(store.StagingDirectory(3)));
}

TEST(PatchStore, BundledVersionFile) {
  TempDir bundle;
  // Without a version file the bundle counts as build 0 of the given version, so any positive
  // build is newer.
  EXPECT_EQ(PatchStore::BundledVersion(bundle.path(), "1.0.0"), (PatchVersion{"1.0.0", 0}));
  bundle.Write("version.json", R"({"version": "1.0.0", "build": 4})");
  EXPECT_EQ(PatchStore::BundledVersion(bundle.path(), "1.0.0"), (PatchVersion{"1.0.0", 4}));
  bundle.Write("version.json", R"({"build": "x"})");
  // A build that is not a number is treated like a missing file and does not throw.
  EXPECT_EQ(PatchStore::BundledVersion(bundle.path(), "1.0.0").build, 0);
}

}  // namespace
}  // namespace gh::patch
