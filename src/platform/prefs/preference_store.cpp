/*
 * Stores string preferences in one SQLite table behind a layer of unsaved changes in memory.
 * Setting and deleting touch only that layer; reads look there first and then in the database;
 * Save writes the layer out in one transaction and empties it. The database is opened by Db() on
 * first need, and a file that turns out to be damaged is renamed and replaced by an empty one.
 */
#include "platform/prefs/preference_store.h"

#include <sqlite3.h>

#include <ctime>
#include <system_error>

#include "platform/log/logger.h"

namespace gh {

namespace {
const Logger& PrefsLog() {
  static const Logger logger("Prefs");
  return logger;
}
}  // namespace

// A failure that says the file is not a database or is damaged.
class PreferenceStore::Unreadable : public PrefsError {
 public:
  using PrefsError::PrefsError;
};

// A prepared statement finalised when it goes out of scope.
struct PreferenceStore::Statement {
  Statement(const PreferenceStore& store, const char* sql) : store_(store) {
    // On failure SQLite leaves the statement null, so nothing leaks although the destructor does
    // not run after a throwing constructor.
    if (sqlite3_prepare_v2(store.Db(), sql, -1, &stmt_, nullptr) != SQLITE_OK)
      store.Fail("prepare");
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer need not outlive the
    // call; the explicit length means it needs no terminator.
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
      store_.Fail("bind");
  }
  // True while a row is available.
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) store_.Fail("step");
    return false;
  }
  void Run() {
    Step();
    // A statement must be reset before it can be bound again, which lets Save reuse one for many
    // keys.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::string Text(int column) const {
    // SQLite gives a null pointer for a zero-length value, which becomes an empty string. The
    // bytes are copied because the pointer dies with the next step.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::string(data, static_cast<size_t>(size)) : std::string();
  }

  const PreferenceStore& store_;
  sqlite3_stmt* stmt_ = nullptr;
};

PreferenceStore::PreferenceStore(std::filesystem::path file) : path_(std::move(file)) {}

PreferenceStore::~PreferenceStore() {
  // An exception must not leave a destructor, so a failed last save is only logged.
  try {
    if (HasPendingChanges()) Save();
  } catch (const std::exception& e) {
    PrefsLog().Error("Preferences not saved on close: {0}", e.what());
  }
  if (db_) sqlite3_close(db_);
}

sqlite3* PreferenceStore::Db() const {
  if (db_) return db_;
  try {
    // Only Unreadable leads to moving the file. Other failures, such as missing permission, reach
    // the caller and leave the file in place. So does a failure of the second attempt.
    OpenFile();
  } catch (const Unreadable& e) {
    std::filesystem::path aside = MoveAside();
    PrefsLog().Error("The preference store {0} cannot be read ({1}): moved to {2}, starting empty",
                     path_.string(), e.what(), aside.string());
    movedAside_ = aside;
    OpenFile();
  }
  return db_;
}

// Ends either with a checked, open db_ or with db_ null and an exception, so a later Db() call can
// try again.
void PreferenceStore::OpenFile() const {
  std::error_code ec;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  if (ec) throw PrefsError("cannot create the folder of " + path_.string() + ": " + ec.message());
  int rc =
      sqlite3_open_v2(path_.string().c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  auto fail = [&](std::string message) {
    // Read before closing, which frees the handle. The mask reduces an extended code to its
    // primary one: 779 becomes 11, SQLITE_CORRUPT.
    const int code = (db_ ? sqlite3_errcode(db_) : rc) & 0xff;
    sqlite3_close(db_);
    db_ = nullptr;
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) throw Unreadable(message);
    throw PrefsError("cannot open the preference store " + path_.string() + ": " + message);
  };
  if (rc != SQLITE_OK) fail(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
  // Waits up to two seconds for another connection's lock instead of failing at once.
  sqlite3_busy_timeout(db_, 2000);
  auto run = [&](const char* sql, std::string* firstValue = nullptr) {
    char* error = nullptr;
    auto first = [](void* out, int, char** values, char**) {
      auto* text = static_cast<std::string*>(out);
      // Keeps the first value only; quick_check may return one row for each problem.
      if (text && text->empty() && values[0]) *text = values[0];
      return 0;
    };
    if (sqlite3_exec(db_, sql, first, firstValue, &error) != SQLITE_OK) {
      std::string message = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      fail(message);
    }
  };
  // SQLite reads the file lazily, so one that is not a database is usually noticed here rather
  // than at the open.
  run("PRAGMA journal_mode=WAL");
  // In WAL mode this syncs the journal at each commit, so a saved change survives a power loss.
  run("PRAGMA synchronous=FULL");
  run("CREATE TABLE IF NOT EXISTS prefs (name TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) "
      "WITHOUT ROWID");
  // A damaged page shows here rather than at some later read (the store is small).
  std::string check;
  run("PRAGMA quick_check", &check);
  if (check != "ok") {
    sqlite3_close(db_);
    db_ = nullptr;
    throw Unreadable("quick_check: " + check);
  }
}

std::filesystem::path PreferenceStore::MoveAside() const {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  std::filesystem::path aside = path_.string() + ".unreadable-" + stamp;
  // Two moves within the same second get "-2", "-3" and so on, so an earlier copy is not
  // overwritten.
  for (int n = 2; std::filesystem::exists(aside); ++n)
    aside = path_.string() + ".unreadable-" + stamp + "-" + std::to_string(n);
  std::error_code ec;
  std::filesystem::rename(path_, aside, ec);
  if (ec)
    throw PrefsError("the preference store " + path_.string() +
                     " cannot be read and cannot be moved aside: " + ec.message());
  // Its journal belongs to it, not to the empty store that takes its place.
  for (const char* sidecar : {"-wal", "-shm"}) {
    std::filesystem::path from = path_.string() + sidecar;
    // SQLite finds a journal by file name, so one left behind would be matched with the new
    // database. Errors are ignored here, as the main file has already moved.
    if (std::filesystem::exists(from, ec))
      std::filesystem::rename(from, aside.string() + sidecar, ec);
  }
  return aside;
}

void PreferenceStore::Fail(std::string_view what) const {
  // Reports the connection's latest error, so call it before any other SQLite call replaces the
  // message.
  throw PrefsError("preference store " + path_.string() + ": " + std::string(what) + ": " +
                   sqlite3_errmsg(db_));
}

void PreferenceStore::Exec(const char* sql) const {
  char* error = nullptr;
  if (sqlite3_exec(Db(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw PrefsError("preference store " + path_.string() + ": " + message);
  }
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
  pending_.insert_or_assign(std::string(key), std::string(value));
}

std::optional<std::string> PreferenceStore::ReadCommitted(std::string_view key) const {
  Statement select(*this, "SELECT value FROM prefs WHERE name = ?1");
  select.Bind(1, key);
  if (!select.Step()) return std::nullopt;
  return select.Text(0);
}

std::optional<std::string> PreferenceStore::GetString(std::string_view key) const {
  // A pending deletion is stored as an empty optional, so returning the entry as it is reports the
  // key as absent.
  if (auto it = pending_.find(key); it != pending_.end()) return it->second;
  // After DeleteAll the old rows still exist until Save and must stay hidden.
  if (cleared_) return std::nullopt;
  return ReadCommitted(key);
}

bool PreferenceStore::HasKey(std::string_view key) const {
  // A key holding an empty string counts as present.
  return GetString(key).has_value();
}

void PreferenceStore::DeleteKey(std::string_view key) {
  // Merely erasing the pending entry would let the database's value show through again.
  pending_.insert_or_assign(std::string(key), std::nullopt);
}

void PreferenceStore::DeleteAll() {
  // Earlier changes are dropped, while those made afterwards gather on top of the cleared state.
  pending_.clear();
  cleared_ = true;
}

void PreferenceStore::Save() {
  if (!HasPendingChanges()) return;
  // Takes the write lock up front. It stands outside the try because there is nothing to roll back
  // if it fails.
  Exec("BEGIN IMMEDIATE");
  try {
    // Must come before the upserts, or it would delete the values just written.
    if (cleared_) Exec("DELETE FROM prefs");
    Statement upsert(*this,
                     "INSERT INTO prefs(name, value) VALUES(?1, ?2) "
                     "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    Statement remove(*this, "DELETE FROM prefs WHERE name = ?1");
    for (const auto& [key, value] : pending_) {
      if (value) {
        upsert.Bind(1, key);
        upsert.Bind(2, *value);
        upsert.Run();
      } else {
        remove.Bind(1, key);
        remove.Run();
      }
    }
    Exec("COMMIT");
  } catch (...) {
    // Called directly because Exec could throw and replace the original exception.
    sqlite3_exec(Db(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  // Reached only after the commit; on failure the changes stay pending and a later Save can retry.
  pending_.clear();
  cleared_ = false;
}

}  // namespace gh
