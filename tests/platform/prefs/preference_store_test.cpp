#include "platform/prefs/preference_store.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

namespace gh {
namespace {

namespace fs = std::filesystem;

class PreferenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    dir_ = fs::temp_directory_path() /
           ("gh_prefs_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path File() const { return PreferenceStore::DefaultPath(dir_ / "data"); }

  fs::path dir_;
};

// Opens the file with a plain SQLite connection and runs an integrity check.
std::string IntegrityCheck(const fs::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open";
  }
  std::string result;
  sqlite3_exec(
      db, "PRAGMA integrity_check",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) += values[0] ? values[0] : "";
        return 0;
      },
      &result, nullptr);
  sqlite3_close(db);
  return result;
}

TEST_F(PreferenceStoreTest, ReadsSeeWritesAtOnceAndTheFileSeesThemAtSave) {
  PreferenceStore store(File());
  EXPECT_FALSE(store.HasKey("a"));
  store.SetString("a", "1");
  store.SetString("b", "2");
  EXPECT_EQ(store.GetString("a"), "1");
  store.Save();
  EXPECT_FALSE(store.HasPendingChanges());

  store.SetString("a", "changed");
  store.DeleteKey("b");
  EXPECT_EQ(store.GetString("a"), "changed");
  EXPECT_FALSE(store.HasKey("b"));

  // A second reader sees only what was saved.
  PreferenceStore other(File());
  EXPECT_EQ(other.GetString("a"), "1");
  EXPECT_EQ(other.GetString("b"), "2");
  store.Save();
  EXPECT_EQ(other.GetString("a"), "changed");
  EXPECT_FALSE(other.HasKey("b"));
}

TEST_F(PreferenceStoreTest, ValuesKeepEveryByte) {
  std::string binary("x\0y\xff\n", 5);
  {
    PreferenceStore store(File());
    store.SetString("utf8", "\xe4\xbd\xa0\xe5\xa5\xbd");
    store.SetString("binary", binary);
    store.SetString("empty", "");
    store.Save();
  }
  PreferenceStore store(File());
  EXPECT_EQ(store.GetString("utf8"), "\xe4\xbd\xa0\xe5\xa5\xbd");
  EXPECT_EQ(store.GetString("binary"), binary);
  EXPECT_EQ(store.GetString("empty"), "");
  EXPECT_EQ(store.GetString("missing"), std::nullopt);
}

TEST_F(PreferenceStoreTest, DeleteAllRemovesEntriesOfEveryWriter) {
  {
    PreferenceStore writer(File());
    writer.SetString("theirs", "x");
    writer.Save();
  }
  PreferenceStore store(File());
  store.SetString("mine", "y");
  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("theirs"));
  EXPECT_FALSE(store.HasKey("mine"));
  store.SetString("after", "z");
  EXPECT_TRUE(store.HasKey("after"));
  store.Save();

  PreferenceStore reader(File());
  EXPECT_FALSE(reader.HasKey("theirs"));
  EXPECT_FALSE(reader.HasKey("mine"));
  EXPECT_EQ(reader.GetString("after"), "z");
}

TEST_F(PreferenceStoreTest, NormalCloseSavesPendingChanges) {
  {
    PreferenceStore store(File());
    store.SetString("a", "1");
  }
  EXPECT_EQ(PreferenceStore(File()).GetString("a"), "1");
}

TEST_F(PreferenceStoreTest, AFileThatIsNoStoreIsAnErrorNotOverwritten) {
  fs::create_directories(File().parent_path());
  std::ofstream(File()) << std::string(4096, 'g');
  EXPECT_THROW(PreferenceStore{File()}, PrefsError);
  EXPECT_EQ(fs::file_size(File()), 4096u);
}

// A child writes batches of ten entries and saves after each, reporting the
// batch number on a pipe once Save returned; the parent kills it with SIGKILL
// at different points. The reopened store must pass an integrity check, hold
// every reported batch whole, and never hold part of a batch.
TEST_F(PreferenceStoreTest, SurvivesAProcessKilledWhileWriting) {
  constexpr int BatchSize = 10;
  const std::string big(3000, 'v');
  for (int killAfter : {3, 17, 40}) {
    fs::remove_all(dir_);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      try {
        PreferenceStore store(File());
        for (int batch = 0;; ++batch) {
          for (int i = 0; i < BatchSize; ++i)
            store.SetString("k" + std::to_string(batch) + "_" + std::to_string(i),
                            std::to_string(batch) + big);
          store.SetString("last", std::to_string(batch));
          store.Save();
          if (write(fds[1], &batch, sizeof batch) != sizeof batch) _exit(3);
        }
      } catch (...) {
        _exit(2);
      }
    }
    close(fds[1]);
    int reported = -1;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      ASSERT_EQ(poll(&p, 1, 20000), 1) << "child stopped reporting";
      int batch = 0;
      ASSERT_EQ(read(fds[0], &batch, sizeof batch), static_cast<ssize_t>(sizeof batch))
          << "child ended early";
      reported = batch;
      if (reported >= killAfter) break;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(IntegrityCheck(File()), "ok");
    PreferenceStore store(File());
    auto last = store.GetString("last");
    ASSERT_TRUE(last.has_value());
    int saved = std::stoi(*last);
    EXPECT_GE(saved, reported);
    for (int batch = 0; batch <= saved; ++batch)
      for (int i = 0; i < BatchSize; ++i)
        ASSERT_EQ(store.GetString("k" + std::to_string(batch) + "_" + std::to_string(i)),
                  std::to_string(batch) + big)
            << batch << "_" << i;
    for (int i = 0; i < BatchSize; ++i)
      EXPECT_FALSE(store.HasKey("k" + std::to_string(saved + 1) + "_" + std::to_string(i)));
    // Still writable after recovery.
    store.SetString("after", "ok");
    store.Save();
    EXPECT_EQ(PreferenceStore(File()).GetString("after"), "ok");
  }
}

}  // namespace
}  // namespace gh
