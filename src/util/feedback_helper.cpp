/*
 * Lets the user pick photos, copies them under content-derived names into a cache folder and hands
 * the cached paths to a callback. The picker, permission and settings devices sit in one static
 * state filled by Configure and emptied by Reset; without them null devices stand in. A picked
 * path goes through SaveFile, which reads, hashes and writes it; a failure there is logged and
 * returned as an empty optional instead of thrown.
 */
#include "util/feedback_helper.h"

#include <fstream>
#include <random>
#include <system_error>

#include "platform/engine/world.h"
#include "platform/log/logger.h"
#include "platform/prefs/crypto.h"

namespace Game {
namespace {

namespace fs = std::filesystem;

// The devices are borrowed pointers, so Reset must come before their owner frees them.
struct FeedbackState {
  FeedbackHelper::Devices devices;
  fs::path fileCachePath;
};

// Set once at start-up; main thread only.
FeedbackState& Feedback() {
  static FeedbackState state;
  return state;
}

const gh::Logger& FeedbackLog() {
  static const gh::Logger logger("FeedbackHelper");
  return logger;
}

// Falls back to a null picker, so callers need no check before Configure or after Reset.
gh::GalleryPicker& Picker() {
  static gh::NullGalleryPicker none;
  auto* picker = Feedback().devices.picker;
  return picker ? *picker : none;
}

gh::Permissions& Permissions() {
  static gh::NullPermissions none;
  auto* permissions = Feedback().devices.permissions;
  return permissions ? *permissions : none;
}

gh::SettingsPage& SettingsPage() {
  static gh::NullSettingsPage none;
  auto* page = Feedback().devices.settingsPage;
  return page ? *page : none;
}

gh::crypto::Bytes ReadWholeFile(const fs::path& file) {
  if (!fs::is_regular_file(file)) throw std::runtime_error("not a readable file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open the file");
  gh::crypto::Bytes bytes(static_cast<size_t>(fs::file_size(file)));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The file may shrink between the size query and the read; a short read is refused, as the rest
  // of the buffer would not be file content.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size()))
    throw std::runtime_error("cannot read the whole file");
  return bytes;
}

// Writes beside the target and renames, so the target is whole or absent.
void WriteAtomically(const fs::path& target, std::span<const std::uint8_t> bytes) {
  static std::mt19937_64 random{std::random_device{}()};
  // The temporary lies in the target's folder, since a rename across file systems fails, and the
  // random suffix keeps two writers apart.
  fs::path temporary = target;
  temporary += ".part-" + std::to_string(random());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create " + temporary.string());
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, because a failure to write buffered bytes may show only at this
    // flush.
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw std::runtime_error("cannot write " + temporary.string());
    }
  }
  std::error_code ec;
  fs::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw std::runtime_error("cannot rename into " + target.string() + ": " + ec.message());
  }
}

std::string Join(const std::vector<std::string>& parts) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) text += ';';
    text += parts[i];
  }
  return text;
}

// A missing entry shows as an empty text: a, none, b gives a;;b.
std::string Join(const FeedbackHelper::PathList& parts) {
  std::vector<std::string> texts;
  for (const auto& part : parts) texts.push_back(part.value_or(""));
  return Join(texts);
}

}  // namespace

void FeedbackHelper::Configure(Devices devices, const fs::path& persistentDataPath) {
  Feedback().devices = devices;
  Feedback().fileCachePath = persistentDataPath / "caches" / "images";
}

void FeedbackHelper::Configure(gh::World& world) {
  Configure({world.Service<gh::GalleryPicker>(), world.Service<gh::Permissions>(),
             world.Service<gh::SettingsPage>()},
            world.application().persistentDataPath);
}

void FeedbackHelper::Reset() {
  Feedback() = {};
}

const fs::path& FeedbackHelper::FileCachePath() {
  return Feedback().fileCachePath;
}

std::string FeedbackHelper::CheckPermission() {
  return std::string(gh::ToString(Permissions().Check(gh::Permission::ReadImages)));
}

std::string FeedbackHelper::RequestPermission() {
  return std::string(gh::ToString(Permissions().Request(gh::Permission::ReadImages)));
}

bool FeedbackHelper::CanOpenSettings() {
  return SettingsPage().CanOpen();
}

void FeedbackHelper::OpenSettings() {
  if (SettingsPage().CanOpen()) SettingsPage().Open();
}

std::string FeedbackHelper::ChooseOnePhoto(std::string_view title, ChoosePhotoCallback callback) {
  gh::PickRequest request{std::string(title)};
  auto state =
      Picker().PickOne(request, [callback = std::move(callback)](std::optional<std::string> path) {
        // A pick without a result ends here, and the callback is not called.
        if (!path) return;
        FeedbackLog().Debug("Picked photo: {0}", *path);
        // The list has exactly one entry, which is nullopt when the copy failed.
        PathList list{SaveFile(*path)};
        FeedbackLog().Debug("Cached photos: {0}", Join(list));
        if (callback) callback(list);
      });
  return std::string(gh::ToString(state));
}

std::string FeedbackHelper::ChoosePhoto(std::string_view title, ChoosePhotoCallback callback) {
  gh::PickRequest request{std::string(title)};
  // The handler may outlive the caller's string, so it captures the request's own copy of the
  // title, not the view.
  auto state = Picker().PickMany(request, [title = request.title, callback = std::move(callback)](
                                              std::optional<std::vector<std::string>> paths) {
    // No list, as opposed to an empty one, leads to the single-photo picker with the same title
    // and callback.
    if (!paths) {
      ChooseOnePhoto(title, [callback](const PathList& list) {
        if (callback) callback(list);
      });
      return;
    }
    FeedbackLog().Debug("Picked photos: {0}", Join(*paths));
    // Photos that could not be saved are left out, so this list may be shorter than the pick, or
    // even empty.
    PathList kept;
    for (const auto& path : *paths)
      if (auto saved = SaveFile(path); saved && !saved->empty()) kept.push_back(std::move(saved));
    FeedbackLog().Debug("Cached photos: {0}", Join(kept));
    if (callback) callback(kept);
  });
  return std::string(gh::ToString(state));
}

std::string FeedbackHelper::GetPhotoUrl(std::string_view path) {
  return "file:///" + std::string(path);
}

// Photo.JPG gives .jpg and a.tar.gz gives .gz. A character outside ASCII letters and digits, or a
// lone dot at the end, gives no extension at all.
std::string FeedbackHelper::CacheExtension(const fs::path& file) {
  std::string ext = file.filename().extension().string();
  if (ext.size() < 2) return {};
  for (size_t i = 1; i < ext.size(); ++i) {
    char& c = ext[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return {};
  }
  return ext;
}

std::optional<std::string> FeedbackHelper::SaveFile(const fs::path& readableFile) {
  try {
    std::string ext = CacheExtension(readableFile);
    gh::crypto::Bytes bytes = ReadWholeFile(readableFile);
    const fs::path& folder = FileCachePath();
    if (folder.empty()) throw std::runtime_error("no cache folder is configured");
    // Equal content with an equal extension maps to one file, so picking a photo twice writes it
    // once. An existing target can be returned as it is because WriteAtomically renames only
    // finished files into place.
    fs::path target = folder / (GetFileContentMd5(bytes) + ext);
    if (fs::exists(target)) return target.string();
    fs::create_directories(folder);
    WriteAtomically(target, bytes);
    return target.string();
  } catch (const std::exception& e) {
    FeedbackLog().Warning("Save file {0} error:{1}", readableFile.string(), e.what());
    return std::nullopt;
  }
}

std::string FeedbackHelper::GetFileContentMd5(std::span<const std::uint8_t> buffer) {
  return gh::crypto::Md5Hex(buffer);
}

// photo.JPG becomes jpg, a bar and the Base64 of the bytes; without an extension the text begins
// with the bar. A failed read gives an empty text.
std::string FeedbackHelper::PackImageUploadData(const fs::path& path) {
  try {
    std::string ext = path.filename().extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    for (char& c : ext)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext + "|" + gh::crypto::Base64Encode(ReadWholeFile(path));
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace Game
