#include "platform/prefs/preference_store.h"

#include <sqlite3.h>

#include <system_error>

#include "platform/log/logger.h"

namespace gh {

namespace {
const Logger& Log() {
  static const Logger logger("Prefs");
  return logger;
}
}  // namespace

// A prepared statement finalised when it goes out of scope.
struct PreferenceStore::Statement {
  Statement(const PreferenceStore& store, const char* sql) : store_(store) {
    if (sqlite3_prepare_v2(store.db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) store.Fail("prepare");
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Bind(int index, std::string_view text) {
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
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::string Text(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::string(data, static_cast<size_t>(size)) : std::string();
  }

  const PreferenceStore& store_;
  sqlite3_stmt* stmt_ = nullptr;
};

PreferenceStore::PreferenceStore(std::filesystem::path file) : path_(std::move(file)) {
  std::error_code ec;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  if (ec) throw PrefsError("cannot create the folder of " + path_.string() + ": " + ec.message());
  int rc =
      sqlite3_open_v2(path_.string().c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw PrefsError("cannot open the preference store " + path_.string() + ": " + message);
  }
  try {
    sqlite3_busy_timeout(db_, 2000);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=FULL");
    Exec(
        "CREATE TABLE IF NOT EXISTS prefs ("
        "name TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID");
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

PreferenceStore::~PreferenceStore() {
  if (!db_) return;
  try {
    if (HasPendingChanges()) Save();
  } catch (const std::exception& e) {
    Log().Error("Preferences not saved on close: {0}", e.what());
  }
  sqlite3_close(db_);
}

void PreferenceStore::Fail(std::string_view what) const {
  throw PrefsError("preference store " + path_.string() + ": " + std::string(what) + ": " +
                   sqlite3_errmsg(db_));
}

void PreferenceStore::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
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
  if (auto it = pending_.find(key); it != pending_.end()) return it->second;
  if (cleared_) return std::nullopt;
  return ReadCommitted(key);
}

bool PreferenceStore::HasKey(std::string_view key) const {
  return GetString(key).has_value();
}

void PreferenceStore::DeleteKey(std::string_view key) {
  pending_.insert_or_assign(std::string(key), std::nullopt);
}

void PreferenceStore::DeleteAll() {
  pending_.clear();
  cleared_ = true;
}

void PreferenceStore::Save() {
  if (!HasPendingChanges()) return;
  Exec("BEGIN IMMEDIATE");
  try {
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
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  pending_.clear();
  cleared_ = false;
}

}  // namespace gh
