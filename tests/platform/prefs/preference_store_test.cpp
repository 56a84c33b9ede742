/*
 * Exercises a string store kept in an SQLite file, from ordinary reads and writes to damaged files
 * and a killed process. Writes and deletions wait in memory, where the same store's reads see them
 * first, and reach the file at Save or when the store is closed. The tests therefore open a second
 * store on the same path to see what was really saved. The file is first needed by a read that
 * memory cannot answer or by a save, and that is where open errors and recovery show.
 */
#include "platform/prefs/preference_store.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/log/logger.h"

namespace gh {
namespace {

namespace fs = std::filesystem;

class PreferenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    // The process id keeps test processes running side by side apart, and the counter does so for
    // tests within one process.
    dir_ = fs::temp_directory_path() /
           ("gh_prefs_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The data folder is not created here, so a store on a fresh path has to make it.
  fs::path File() const { return PreferenceStore::DefaultPath(dir_ / "data"); }

  fs::path dir_;
};

// Opens the file with a plain SQLite connection and runs an integrity check.
std::string IntegrityCheck(const fs::path& file) {
  sqlite3* db = nullptr;
  // Without the create flag a missing file is an error instead of a new empty database that would
  // pass the check.
  if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // SQLite can hand out a connection even when opening fails, and it still has to be closed.
    sqlite3_close(db);
    return "cannot open";
  }
  std::string result;
  // The callback joins the result rows, and returning 0 lets the query go on. A sound database
  // gives the single row "ok"; if the query itself fails, the text stays empty or partial and so
  // differs from "ok".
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
  // The reader that is already open must pick up this save, so it may not go on answering from
  // values it read earlier.
  store.Save();
  EXPECT_EQ(other.GetString("a"), "changed");
  EXPECT_FALSE(other.HasKey("b"));
}

TEST_F(PreferenceStoreTest, ValuesKeepEveryByte) {
  // The length is given because the text holds a zero byte, at which a plain C string would end
  // after "x".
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
  // A missing key gives nullopt, which keeps it apart from a stored empty string.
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
  // Hides both the saved entry of the other writer and this store's unsaved one, before anything
  // is written to the file.
  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("theirs"));
  EXPECT_FALSE(store.HasKey("mine"));
  // Set after DeleteAll, so it must survive: the save has to clear the old entries first and then
  // write this one.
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
  // The inner scope has already destroyed the first store without a Save call, so the value can
  // only come from its closing.
  EXPECT_EQ(PreferenceStore(File()).GetString("a"), "1");
}

// Reads in binary mode so that files can be compared byte for byte; a file that cannot be opened
// gives an empty string.
std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file that is no database, and a store with a damaged page: neither is
// touched before the first use; then each is moved aside whole (with its
// journal), an error names both places, and an empty store works in its place.
TEST_F(PreferenceStoreTest, AnUnreadableFileIsMovedAsideAndAnEmptyStoreStarts) {
  auto notADatabase = [&] {
    fs::create_directories(File().parent_path());
    // 4096 letters lack the header that an SQLite file starts with.
    std::ofstream(File(), std::ios::binary) << std::string(4096, 'g');
    std::ofstream(File().string() + "-wal", std::ios::binary) << "stale journal";
  };
  auto damagedPage = [&] {
    {
      PreferenceStore store(File());
      // 400 values of 200 bytes make about 80,000 bytes, so the file spans many pages. Leaving the
      // scope saves and closes it before the damage is done.
      for (int i = 0; i < 400; ++i)
        store.SetString("key" + std::to_string(i), std::string(200, 'v'));
    }
    ASSERT_GT(fs::file_size(File()), 3 * 4096u);
    // Opening for both reading and writing keeps the existing content; an output stream alone
    // would truncate it.
    std::fstream file(File(), std::ios::in | std::ios::out | std::ios::binary);
    // Skips 8192 bytes and overwrites the next 4096, so the file header stays intact and the
    // damage lies deeper inside.
    file.seekp(2 * 4096);
    file << std::string(4096, '\xff');
  };
  for (const auto& damage :
       {std::function<void()>(notADatabase), std::function<void()>(damagedPage)}) {
    fs::remove_all(dir_);
    damage();
    const std::string before = Contents(File());
    LogCapture log;
    PreferenceStore store(File());
    EXPECT_EQ(Contents(File()), before);  // nothing happens until the store is used
    // This first read opens the file, finds it unreadable and sets it aside; the answer then comes
    // from the new, empty store.
    EXPECT_FALSE(store.GetString("key1").has_value());
    ASSERT_TRUE(store.movedAside().has_value());
    const fs::path aside = *store.movedAside();
    EXPECT_EQ(aside.parent_path(), File().parent_path());
    // rfind with position 0 tests for a prefix; what follows it in the name is left open.
    EXPECT_EQ(aside.filename().string().rfind("prefs.sqlite3.unreadable-", 0), 0u) << aside;
    EXPECT_EQ(Contents(aside), before);
    // The damaged store may have no journal left after its normal close, so the content is checked
    // only where one exists.
    if (fs::exists(aside.string() + "-wal")) {
      EXPECT_EQ(Contents(aside.string() + "-wal"), "stale journal");
    }
    EXPECT_EQ(log.Count(LogLevel::Error, aside.string(), "Prefs"), 1u);
    store.SetString("fresh", "1");
    store.Save();
    EXPECT_EQ(PreferenceStore(File()).GetString("fresh"), "1");
    EXPECT_EQ(IntegrityCheck(File()), "ok");
  }
  EXPECT_TRUE(fs::exists(dir_ / "data"));
}

// Any other failure is the caller's error at the use, and nothing is moved.
TEST_F(PreferenceStoreTest, AStoreThatCannotBeOpenedFailsAtItsFirstUse) {
  fs::create_directories(dir_);
  // A plain file takes the place of the parent folder, so the database can be neither opened nor
  // created.
  std::ofstream(dir_ / "data") << "a file where the folder should be";
  PreferenceStore store(File());
  store.SetString("a", "1");  // held in memory
  EXPECT_EQ(store.GetString("a"), "1");
  // "a" was answered from memory, but "b" is not held there and forces the file open.
  EXPECT_THROW(store.GetString("b"), PrefsError);
  EXPECT_THROW(store.Save(), PrefsError);
  EXPECT_FALSE(store.movedAside().has_value());
  EXPECT_EQ(Contents(dir_ / "data"), "a file where the folder should be");
}

// A child writes batches of ten entries and saves after each, reporting the
// batch number on a pipe once Save returned; the parent kills it with SIGKILL
// at different points. The reopened store must pass an integrity check, hold
// every reported batch whole, and never hold part of a batch.
TEST_F(PreferenceStoreTest, SurvivesAProcessKilledWhileWriting) {
  constexpr int BatchSize = 10;
  // Makes each batch about 30,000 bytes, so a save has plenty to write and a kill can land in the
  // middle of one.
  const std::string big(3000, 'v');
  for (int killAfter : {3, 17, 40}) {
    fs::remove_all(dir_);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child never leaves this branch normally: it ends by _exit or by the signal, so it does
    // not run the parent's checks or the fixture's clean-up.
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
    // The parent must drop its own write end, or read would never see the end of the pipe if the
    // child died.
    close(fds[1]);
    int reported = -1;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      // Limits the wait for a batch to 20 seconds, so a stuck child fails the test instead of
      // hanging it.
      ASSERT_EQ(poll(&p, 1, 20000), 1) << "child stopped reporting";
      int batch = 0;
      ASSERT_EQ(read(fds[0], &batch, sizeof batch), static_cast<ssize_t>(sizeof batch))
          << "child ended early";
      reported = batch;
      if (reported >= killAfter) break;
    }
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so it can no longer write or hold locks when the file
    // is opened below.
    waitpid(child, &status, 0);
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(IntegrityCheck(File()), "ok");
    PreferenceStore store(File());
    auto last = store.GetString("last");
    ASSERT_TRUE(last.has_value());
    int saved = std::stoi(*last);
    // The child may finish more batches between its last report and the kill, so the file can be
    // ahead of the reports but not behind.
    EXPECT_GE(saved, reported);
    for (int batch = 0; batch <= saved; ++batch)
      for (int i = 0; i < BatchSize; ++i)
        ASSERT_EQ(store.GetString("k" + std::to_string(batch) + "_" + std::to_string(i)),
                  std::to_string(batch) + big)
            << batch << "_" << i;
    // The batch after the last saved one may have been under way when the signal came; none of its
    // entries may show.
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
