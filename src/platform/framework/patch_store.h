#pragma once
// Installed patches in the persistent data folder, for the running
// application version V (as a folder name, "1_0_0"):
//
//   patches/V                      link to the installed build's folder
//   patches/V.b<build>/            the installed patch: the files it carries
//                                  that differ from the bundled patch
//   patches/V.b<build>.manifest.json   the signed manifest it came with
//   patches/.staging/V.b<build>/   verified downloads of an update in progress
//
// Installing builds the new folder beside the old one, checks every file of
// it, and then replaces the link with one rename: a process stopped at any
// point leaves the old patch or the new one, never a mix, and a new run
// takes up the verified downloads of the same build where the last one
// stopped. Opening the store checks the installed patch again (signature,
// every file's size and digest), drops it when anything is off, and removes
// leftovers: other builds, other application versions, temporary files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/patch_manifest.h"

namespace gh::patch {

namespace fs = std::filesystem;

struct InstalledPatch {
  fs::path directory;
  PatchManifest manifest;
};

// Which files of a new manifest must be fetched and where the others are.
struct PatchPlan {
  struct Stored {
    PatchFile file;
    fs::path source;  // a verified copy: in the installed patch or in staging
  };
  std::vector<PatchFile> download;
  std::vector<Stored> stored;
  // Files equal to the bundled ones are in neither list: the bundle has them.

  std::uint64_t DownloadBytes() const;
};

class PatchStore {
 public:
  PatchStore(const fs::path& dataDirectory, std::string_view appVersion);

  const fs::path& root() const { return root_; }
  fs::path LinkPath() const { return root_ / folder_; }
  fs::path StagingDirectory(std::int64_t build) const;

  // See the file comment. Problems found are described in `problem` (empty
  // when none); the store is usable either way.
  void Open(std::string_view publicKeyHex, std::string& problem);
  const std::optional<InstalledPatch>& installed() const { return installed_; }

  // The build a bundled patch folder declares in its "version.json"
  // ({"version": "1.0.0", "build": 1}); build 0 of `appVersion` without one.
  static PatchVersion BundledVersion(const fs::path& bundledDirectory, std::string_view appVersion);

  // Compares `next` with the installed patch, the bundled patch and what is
  // already staged for its build.
  PatchPlan Plan(const PatchManifest& next, const fs::path& bundledDirectory) const;
  // Creates the staging folder of `build` and removes the staging of others.
  fs::path PrepareStaging(std::int64_t build);

  // Installs `manifest` from the stored files of `plan` (every download must
  // be staged by now). Throws PatchError; the installed patch is then the
  // one before.
  void Install(std::string_view signedDocument, const PatchManifest& manifest,
               const PatchPlan& plan);
  // Removes the installed patch (the bundled patch runs again).
  void Uninstall();

  // Writes `bytes` to `file` durably: a temporary file, flushed to disk, then
  // renamed over the target. Throws PatchError.
  static void WriteFileDurably(const fs::path& file, std::string_view bytes);

 private:
  std::string BuildFolder(std::int64_t build) const;
  std::optional<InstalledPatch> ReadInstalled(std::string_view publicKeyHex,
                                              std::string& problem) const;
  void RemoveLeftovers();

  fs::path root_;
  std::string version_;  // application version
  std::string folder_;   // V
  std::optional<InstalledPatch> installed_;
};

}  // namespace gh::patch
