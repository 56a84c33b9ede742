#pragma once
// The engine's persistent key-value preference store: string entries in one
// SQLite table in the app's persistent data folder.
//
// Durability is at Save: writes and deletions collect in memory (reads see
// them at once) and Save applies them in one transaction with a WAL journal
// and synchronous=FULL. A process killed at any moment therefore leaves the
// file exactly as of the last completed Save, never half of one; a normal
// close (the destructor) saves what is pending, as an application quit does.
// Holding changes in memory rather than in an open SQLite transaction keeps
// the file unlocked between saves, so another process may read it.
//
// The file is opened on first use (a read or a Save), so a run that never
// touches preferences never touches the file. A file that SQLite finds is no
// database, or a damaged one, is moved aside beside it (renamed
// "<name>.unreadable-<UTC time>", kept for inspection), an error is logged and
// an empty store starts in its place. Other failures (no permission, a busy
// lock) are PrefsError at the use, and the file is left as it is.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace gh {

class PrefsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PreferenceStore {
 public:
  // File name of the store inside the persistent data folder.
  static constexpr std::string_view FileName = "prefs.sqlite3";
  static std::filesystem::path DefaultPath(const std::filesystem::path& persistentDataPath) {
    return persistentDataPath / FileName;
  }

  // Names the store file; it (and its folder) is opened or created on first use.
  explicit PreferenceStore(std::filesystem::path file);
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Where an unreadable file was moved, when that happened.
  const std::optional<std::filesystem::path>& movedAside() const { return movedAside_; }

  void SetString(std::string_view key, std::string_view value);
  std::optional<std::string> GetString(std::string_view key) const;
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  // Removes every entry, whoever wrote it.
  void DeleteAll();
  // Commits every change since the last Save durably. On failure (PrefsError)
  // nothing is applied and the changes stay pending for the next Save.
  void Save();
  bool HasPendingChanges() const { return cleared_ || !pending_.empty(); }

 private:
  struct Statement;
  class Unreadable;
  // The open database, opened (and an unreadable file moved aside) on first use.
  sqlite3* Db() const;
  void OpenFile() const;
  std::filesystem::path MoveAside() const;
  std::optional<std::string> ReadCommitted(std::string_view key) const;
  void Exec(const char* sql) const;
  [[noreturn]] void Fail(std::string_view what) const;

  std::filesystem::path path_;
  mutable sqlite3* db_ = nullptr;
  mutable std::optional<std::filesystem::path> movedAside_;
  // Pending changes since the last Save: a value, or nullopt for a deletion.
  std::map<std::string, std::optional<std::string>, std::less<>> pending_;
  bool cleared_ = false;  // DeleteAll since the last Save
};

}  // namespace gh
