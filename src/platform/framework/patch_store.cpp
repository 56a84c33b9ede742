/*
 * Keeps one installed patch for the application version and moves from build to build by replacing
 * a link. Open has to come first, since it sets installed_, which Plan, Install and Uninstall
 * read. An update then runs PrepareStaging, Plan, the downloads, Plan again and Install, which
 * accepts a plan only when it has nothing left to download. Clean-up ignores failures, because a
 * later Open tries again, while a failed step in building or switching to a new patch throws
 * PatchError.
 */
#include "platform/framework/patch_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/framework/patch_crypto.h"

namespace gh::patch {
namespace {

constexpr const char* kStaging = ".staging";
constexpr const char* kTemporaryPrefix = ".tmp-";
constexpr const char* kManifestSuffix = ".manifest.json";

// Flushes a file's data, or a directory so that names created or renamed in it reach the disk.
// Failures are ignored, so a caller cannot tell whether the flush took place.
void SyncPath(const fs::path& path, bool directory) {
  int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::optional<std::string> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// A link is removed itself, not what it points to, and a missing path is no error.
void RemoveAll(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// Every regular file below `dir` by its "/"-separated relative path; false
// when anything else (a link, a device) is there.
bool ListFiles(const fs::path& dir, std::set<std::string>& files) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // symlink_status looks at the entry itself, so a link to a regular file shows up as a link and
    // ends the listing.
    auto status = it->symlink_status(ec);
    if (ec) return false;
    if (fs::is_directory(status)) continue;
    if (!fs::is_regular_file(status)) return false;
    files.insert(fs::relative(it->path(), dir, ec).generic_string());
  }
  return !ec;
}

// The size is compared first, so a file of the wrong length is turned down without being read. A
// link fails even when its target would match.
bool Matches(const fs::path& file, const PatchFile& expected) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec)) ||
      fs::file_size(file, ec) != expected.size || ec)
    return false;
  auto digest = Sha256FileHex(file);
  return digest && *digest == expected.sha256;
}

// A hard link where the file system allows one, else a copy.
void LinkOrCopy(const fs::path& from, const fs::path& to) {
  // A hard link keeps the data alive when the source's name is deleted, and a copy has data of its
  // own. Either way Install can drop the old build and the staging folder afterwards. Only the
  // copy holds newly written data, so only that is flushed.
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  fs::create_hard_link(from, to, ec);
  if (!ec) return;
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) || ec)
    throw PatchError("cannot copy " + from.string() + ": " + ec.message());
  SyncPath(to, false);
}

}  // namespace

std::uint64_t PatchPlan::DownloadBytes() const {
  std::uint64_t total = 0;
  for (const auto& f : download) total += f.size;
  return total;
}

PatchStore::PatchStore(const fs::path& dataDirectory, std::string_view appVersion)
    : root_(dataDirectory / "patches"),
      version_(appVersion),
      folder_(VersionFolderName(appVersion)) {}

// With folder_ "1_0_0", build 2 gives "1_0_0.b2".
std::string PatchStore::BuildFolder(std::int64_t build) const {
  return folder_ + ".b" + std::to_string(build);
}

fs::path PatchStore::StagingDirectory(std::int64_t build) const {
  return root_ / kStaging / BuildFolder(build);
}

void PatchStore::Open(std::string_view publicKeyHex, std::string& problem) {
  problem.clear();
  std::error_code ec;
  fs::create_directories(root_, ec);
  installed_ = ReadInstalled(publicKeyHex, problem);
  // fs::remove takes away a link, a file or an empty directory. A directory with content survives
  // it and needs RemoveAll.
  if (!installed_) {
    fs::remove(LinkPath(), ec);
    if (fs::is_directory(fs::symlink_status(LinkPath(), ec))) RemoveAll(LinkPath());
  }
  // Comes last because it spares only what installed_ names.
  RemoveLeftovers();
}

// When no link is found, `problem` stays empty, as having no patch is a normal state. The later
// checks describe what failed. They go from cheap to costly, ending with a hash of the files in
// the folder.
std::optional<InstalledPatch> PatchStore::ReadInstalled(std::string_view publicKeyHex,
                                                        std::string& problem) const {
  std::error_code ec;
  auto link = fs::symlink_status(LinkPath(), ec);
  if (ec || !fs::exists(link)) return std::nullopt;
  if (!fs::is_symlink(link)) {
    problem = LinkPath().string() + " is not a link to an installed patch";
    return std::nullopt;
  }
  std::string target = fs::read_symlink(LinkPath(), ec).string();
  std::string prefix = folder_ + ".b";
  // The target must be a bare name beside the link: "1_0_0.b2" passes, "../1_0_0.b2" fails on the
  // prefix and "1_0_0.b2/x" on the slash.
  if (ec || target.rfind(prefix, 0) != 0 || target.find('/') != std::string::npos) {
    problem = "the installed patch link points outside the patch folder";
    return std::nullopt;
  }
  InstalledPatch installed{root_ / target, {}};
  auto document = ReadFile(root_ / (target + kManifestSuffix));
  if (!document) {
    problem = "the installed patch has no manifest";
    return std::nullopt;
  }
  try {
    installed.manifest = OpenSignedManifest(*document, publicKeyHex);
  } catch (const PatchError& e) {
    problem = std::string("the installed patch's manifest is rejected: ") + e.what();
    return std::nullopt;
  }
  // A good signature does not tie a manifest to this folder: a signed manifest of build 3 found
  // for "1_0_0.b2" is turned down here.
  if (installed.manifest.version != version_ || BuildFolder(installed.manifest.build) != target) {
    problem = "the installed patch's manifest does not match its folder";
    return std::nullopt;
  }
  std::set<std::string> files;
  if (!fs::is_directory(installed.directory, ec) || !ListFiles(installed.directory, files)) {
    problem = "the installed patch's folder cannot be read";
    return std::nullopt;
  }
  // Goes through the files present, not the manifest's list. A listed file that is absent is no
  // error, since Plan leaves out files equal to the bundled ones.
  for (const auto& name : files) {
    const PatchFile* expected = installed.manifest.Find(name);
    if (!expected || !Matches(installed.directory / name, *expected)) {
      problem = "the installed patch's file " + name + " does not match its manifest";
      return std::nullopt;
    }
  }
  return installed;
}

void PatchStore::RemoveLeftovers() {
  std::error_code ec;
  // Empty when nothing is installed; then no build folder or manifest is spared.
  std::string keep = installed_ ? installed_->directory.filename().string() : std::string();
  for (const auto& entry : fs::directory_iterator(root_, ec)) {
    std::string name = entry.path().filename().string();
    if (name == kStaging || name == folder_) continue;
    if (!keep.empty() && (name == keep || name == keep + kManifestSuffix)) continue;
    RemoveAll(entry.path());
  }
  // Staging of this application version stays for PrepareStaging to judge.
  for (const auto& entry : fs::directory_iterator(root_ / kStaging, ec))
    if (entry.path().filename().string().rfind(folder_ + ".b", 0) != 0) RemoveAll(entry.path());
}

PatchVersion PatchStore::BundledVersion(const fs::path& bundledDirectory,
                                        std::string_view appVersion) {
  PatchVersion v{std::string(appVersion), 0};
  auto text = ReadFile(bundledDirectory / "version.json");
  if (!text) return v;
  // Text that does not parse gives a discarded value, which is not an object, so the result is the
  // same as without a file. In a proper object each field falls back on its own: a bad "build"
  // still leaves the "version" that was read.
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) return v;
  if (auto it = json.find("version"); it != json.end() && it->is_string())
    v.version = it->get<std::string>();
  if (auto it = json.find("build");
      it != json.end() && it->is_number_integer() && it->get<std::int64_t>() >= 0)
    v.build = it->get<std::int64_t>();
  return v;
}

// The sources are tried in order: installed patch, bundle, staging, and download as the last
// resort. The plan describes the disk at the time of the call, so the caller makes a new one once
// the downloads are staged.
PatchPlan PatchStore::Plan(const PatchManifest& next, const fs::path& bundledDirectory) const {
  PatchPlan plan;
  const fs::path staging = StagingDirectory(next.build);
  std::error_code ec;
  for (const auto& file : next.files) {
    if (installed_) {
      const PatchFile* now = installed_->manifest.Find(file.path);
      fs::path copy = installed_->directory / file.path;
      // Open or Install has already hashed the installed files, so comparing the digests of the
      // two manifests is enough. The file must still be looked for, as the installed manifest also
      // lists files that were left to the bundle.
      if (now && now->sha256 == file.sha256 && fs::is_regular_file(copy, ec)) {
        plan.stored.push_back({file, copy});
        continue;
      }
    }
    if (Matches(bundledDirectory / file.path, file)) continue;
    if (Matches(staging / file.path, file)) {
      plan.stored.push_back({file, staging / file.path});
      continue;
    }
    plan.download.push_back(file);
  }
  return plan;
}

fs::path PatchStore::PrepareStaging(std::int64_t build) {
  std::error_code ec;
  const std::string mine = BuildFolder(build);
  // Files already staged for this build stay, so that Plan can find them and they are not fetched
  // twice.
  for (const auto& entry : fs::directory_iterator(root_ / kStaging, ec))
    if (entry.path().filename() != mine) RemoveAll(entry.path());
  fs::path dir = StagingDirectory(build);
  fs::create_directories(dir, ec);
  if (ec) throw PatchError("cannot create " + dir.string() + ": " + ec.message());
  return dir;
}

void PatchStore::Install(std::string_view signedDocument, const PatchManifest& manifest,
                         const PatchPlan& plan) {
  if (!plan.download.empty()) throw PatchError("cannot install before every file is downloaded");
  std::error_code ec;
  const std::string name = BuildFolder(manifest.build);
  const fs::path tree = root_ / (kTemporaryPrefix + name);
  // A run that was stopped may have left this folder with files in it.
  RemoveAll(tree);
  fs::create_directories(tree, ec);
  if (ec) throw PatchError("cannot create " + tree.string() + ": " + ec.message());
  try {
    for (const auto& stored : plan.stored) LinkOrCopy(stored.source, tree / stored.file.path);
    // Checked once more as it will run: whatever reached this folder is what was signed.
    for (const auto& stored : plan.stored)
      if (!Matches(tree / stored.file.path, stored.file))
        throw PatchError("file " + stored.file.path + " changed before it could be installed");
    WriteFileDurably(root_ / (name + kManifestSuffix), signedDocument);
    const fs::path final = root_ / name;
    if (installed_ && installed_->directory == final)
      throw PatchError("build " + name + " is installed already");
    // A rename cannot replace a folder that has content, so one left by a stopped run has to go
    // first.
    RemoveAll(final);
    fs::rename(tree, final, ec);
    if (ec) throw PatchError("cannot move the new patch in place: " + ec.message());
    SyncPath(root_, true);
    const fs::path link = root_ / (kTemporaryPrefix + folder_);
    fs::remove(link, ec);
    // The target is the bare folder name, which resolves beside the link and is the form
    // ReadInstalled demands.
    fs::create_directory_symlink(name, link, ec);
    if (!ec) fs::rename(link, LinkPath(), ec);  // the one step that switches patches
    if (ec) {
      RemoveAll(final);
      throw PatchError("cannot switch to the new patch: " + ec.message());
    }
    SyncPath(root_, true);
  } catch (...) {
    // Finds nothing to remove once the tree has been renamed to its final name.
    RemoveAll(tree);
    throw;
  }
  // The old folder may go only now: the link no longer names it, and plan.stored may have used its
  // files as sources.
  std::optional<InstalledPatch> previous = std::move(installed_);
  installed_ = InstalledPatch{root_ / name, manifest};
  if (previous) {
    RemoveAll(previous->directory);
    fs::remove(previous->directory.string() + kManifestSuffix, ec);
  }
  RemoveAll(StagingDirectory(manifest.build));
}

void PatchStore::Uninstall() {
  std::error_code ec;
  // The link goes first, so a stop after it leaves unlinked files for the next Open to remove and
  // not a link to a half-deleted patch.
  fs::remove(LinkPath(), ec);
  SyncPath(root_, true);
  if (installed_) {
    RemoveAll(installed_->directory);
    fs::remove(installed_->directory.string() + kManifestSuffix, ec);
  }
  installed_.reset();
}

void PatchStore::WriteFileDurably(const fs::path& file, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  // Lies beside the target, so the rename stays within one file system.
  fs::path temporary = file;
  temporary += ".part";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw PatchError("cannot write " + temporary.string());
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  bool ok = true;
  while (left > 0) {
    // write may take fewer bytes than asked, so the loop offers the rest again. EINTR means a
    // signal came before any byte was written, and the same bytes are tried again.
    ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  // The calls stand to the left of `&& ok` so that they run even after a failed write; without
  // close the descriptor would leak. An error first reported here also stops the rename, and the
  // old target stays.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) fs::rename(temporary, file, ec);
  if (!ok || ec) {
    fs::remove(temporary, ec);
    throw PatchError("cannot write " + file.string());
  }
  // The rename is an entry in the folder, so the folder is flushed too.
  SyncPath(file.parent_path(), true);
}

}  // namespace gh::patch
