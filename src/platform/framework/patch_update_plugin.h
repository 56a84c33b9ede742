#pragma once
// The framework's patch-update plug-in. It asks the host whether an update
// is needed ("PATCH_NOTIFY_CHECK_UPDATE": the host answers through the event
// context with a check result and the patch settings), and on NeedCheck:
//
//  - a newer application version: asks the host to offer the download
//    ("PATCH_NOTIFY_REQUEST_DOWNLOAD_APP");
//  - a newer patch build: fetches its signed manifest from the patch URL,
//    checks the Ed25519 signature against the setting Patch.PublicKey, asks
//    the host to confirm the number of bytes to fetch
//    ("PATCH_NOTIFY_REQUEST_DOWNLOAD_PATCHES", only the files that differ
//    from what is installed), downloads them with progress
//    ("PATCH_NOTIFY_UPDATE_START", "..._PROGRESS", "..._COMPLETE"), checks
//    every file's digest and installs the patch atomically (PatchStore).
//
// Network failures ask the host ("PATCH_NOTIFY_NET_ERROR"): confirm tries
// again, cancel gives up. A failed or refused update leaves the installed
// patch as it was; Patch.ContinueIfUpdateFail decides whether start-up goes
// on with it (true) or ends (false). Nothing unverified is ever installed,
// and the installed patch is checked again every time the plug-in starts.
//
// The Lua state runs the installed patch over the bundled one
// (InstalledDirectory()).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/framework/patch_store.h"
#include "platform/framework/plugin.h"
#include "platform/log/logger.h"

namespace gh {

class WebRequests;

class PatchUpdatePlugin : public StartupPlugin {
 public:
  // How a start of the plug-in ended.
  enum class Outcome { Pending, UpToDate, Installed, Failed, Refused };

  PatchUpdatePlugin();
  ~PatchUpdatePlugin() override;

  std::string Name() const override { return "PatchUpdate"; }
  std::int32_t StartOrder() const override { return -1; }
  void Init(const ConfigDataSet& config) override;
  Routine StartPlugin() override;
  void Update() override;

  // How many times the check was asked (retries included).
  int checks() const { return checks_; }
  Outcome outcome() const { return outcome_; }
  // Why the last update failed or was refused; empty otherwise.
  const std::string& problem() const { return problem_; }

  // The installed patch folder that runs over the bundled one; empty when none.
  std::filesystem::path InstalledDirectory() const;
  // The running patch: the installed one, else the bundled one ("1.0.0.2").
  patch::PatchVersion CurrentVersion() const;

 private:
  struct Reply;
  std::shared_ptr<Reply> Ask(const char* event, std::any data, bool unheardAnswer);
  Routine CheckForUpdate();
  Routine OfferApplication(std::string url, std::string version);
  Routine UpdatePatch(patch::PatchVersion offered, std::string manifestUrl);
  Routine FetchManifest(std::string url, std::shared_ptr<std::string> document);
  Routine Download(std::string baseUrl, patch::PatchManifest manifest,
                   std::shared_ptr<std::string> document);
  void OpenStore();
  void End(Outcome outcome, std::string problem = {});

  Logger logger_{"PatchUpdate"};
  bool continueIfUpdateFail_ = true;
  std::string publicKey_;
  std::string keyProblem_;
  std::optional<patch::PatchStore> store_;
  patch::PatchVersion bundled_;
  std::unique_ptr<WebRequests> web_;
  int checks_ = 0;
  Outcome outcome_ = Outcome::Pending;
  std::string problem_;
};

}  // namespace gh
