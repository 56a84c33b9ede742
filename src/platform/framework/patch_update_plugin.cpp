/*
 * Looks for a patch update at start-up, as a chain of coroutines, and then lets the plugin run or
 * ends start-up. StartPlugin opens the store and awaits CheckForUpdate, which asks the host and
 * goes on to OfferApplication or UpdatePatch; the latter fetches and verifies the manifest and
 * passes it to Download. The routines return no value: the result is recorded through End in
 * outcome_ and problem_, which StartPlugin reads at the end. Host questions are events whose
 * callbacks fill a shared Reply. Update must keep being called meanwhile, because it polls the web
 * requests the routines wait for.
 */
#include "platform/framework/patch_update_plugin.h"

#include "platform/engine/world.h"
#include "platform/framework/patch_crypto.h"
#include "platform/framework/patch_download.h"
#include "platform/framework/plugin_framework.h"
#include "platform/web/web_requests.h"

namespace gh {
namespace {

// Bounds what a host that always answers "try again" can cost.
constexpr int kMaxChecks = 100;
// Used as a limit twice: on the attempts of one manifest fetch and on the retries of one whole
// patch download.
constexpr int kMaxNetworkRetries = 100;
constexpr std::size_t kMaxManifestBytes = 8u * 1024u * 1024u;
constexpr double kManifestTimeout = 30;

// A missing key reads as an empty string, so a missing patch URL later fails IsWebUrl and is
// reported there.
std::string Setting(const EventContext& context, const char* key) {
  auto it = context.dataSet.find(key);
  return it == context.dataSet.end() ? std::string() : it->second;
}

// The folder URL of the patch's files: "files/" beside the manifest.
std::string FilesBaseUrl(const std::string& manifestUrl) {
  // The query is cut off first because it may contain a "/" that rfind would take for the last
  // folder: "/p/m.json?from=a/b" becomes "/p/m.json" and then "/p/files/".
  std::string url = manifestUrl.substr(0, manifestUrl.find_first_of("?#"));
  return url.substr(0, url.rfind('/') + 1) + "files/";
}

bool IsWebUrl(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

// The host's answer to one question: the first of confirm or cancel counts.
struct PatchUpdatePlugin::Reply {
  // Ends the wait; `confirmed` has a meaning only once this is set.
  bool given = false;
  bool confirmed = false;
};

PatchUpdatePlugin::PatchUpdatePlugin() = default;
PatchUpdatePlugin::~PatchUpdatePlugin() = default;

// A missing or wrong key does not stop start-up here. It is kept in keyProblem_, for which
// OpenStore leaves the store unset and UpdatePatch fails with this text.
void PatchUpdatePlugin::Init(const ConfigDataSet& config) {
  continueIfUpdateFail_ = config.Value<bool>("Patch", "ContinueIfUpdateFail", true);
  publicKey_ = config.Value<std::string>("Patch", "PublicKey", "");
  if (publicKey_.empty())
    keyProblem_ = "the setting Patch.PublicKey is missing";
  else if (auto problem = patch::CheckEd25519PublicKey(publicKey_))
    keyProblem_ = "the setting Patch.PublicKey is wrong: " + *problem;
}

// An empty path means that no patch is installed. Otherwise it is the link and not the build's own
// folder, so the path stays the same when a newer build is installed.
std::filesystem::path PatchUpdatePlugin::InstalledDirectory() const {
  if (!store_ || !store_->installed()) return {};
  return store_->LinkPath();
}

patch::PatchVersion PatchUpdatePlugin::CurrentVersion() const {
  if (store_ && store_->installed()) return store_->installed()->manifest.Version();
  return bundled_;
}

void PatchUpdatePlugin::Update() {
  if (web_) web_->Poll();
}

// Sends a question to the host and returns at once; the caller waits until `given` is set. Without
// a listener nobody could answer and the wait would never end, so the reply comes back already
// filled with `unheardAnswer`. The callers pass true just for the patch download, which then goes
// ahead, while the other questions count as declined.
std::shared_ptr<PatchUpdatePlugin::Reply> PatchUpdatePlugin::Ask(const char* event, std::any data,
                                                                 bool unheardAnswer) {
  auto reply = std::make_shared<Reply>();
  if (!framework().HasListeners(event)) {
    reply->given = true;
    reply->confirmed = unheardAnswer;
    return reply;
  }
  auto context = std::make_shared<EventContext>();
  context->senderName = Name();
  context->data = std::move(data);
  // Idempotent: a prompt that reports twice, or both buttons, changes nothing.
  context->confirmAction = [reply] {
    if (!reply->given) reply->given = reply->confirmed = true;
  };
  context->cancelAction = [reply] { reply->given = true; };
  framework().Dispatch(event, context);
  return reply;
}

// Reads the bundled version before anything can return, since CurrentVersion falls back on it. An
// unset store_ afterwards means that updates are off; the bundled patch still runs.
void PatchUpdatePlugin::OpenStore() {
  const auto& app = world().application();
  bundled_ = patch::PatchStore::BundledVersion(framework().settings().patchDirectory, app.version);
  if (!keyProblem_.empty()) {
    logger_.Error(
        "{0}: updates cannot be verified, so none is installed and the bundled patch runs",
        keyProblem_);
    return;
  }
  if (app.persistentDataPath.empty()) {
    logger_.Warning("no persistent data folder: updates are off");
    return;
  }
  store_.emplace(app.persistentDataPath, app.version);
  std::string problem;
  store_->Open(publicKey_, problem);
  if (!problem.empty()) logger_.Error("installed patch removed: {0}", problem);
  // The installed patch must have a higher build than the bundle. With bundled build 5, an
  // installed build 3 or 5 is removed and 6 stays. `installed` refers into the store, so its build
  // is logged before Uninstall clears it.
  if (const auto& installed = store_->installed();
      installed && installed->manifest.build <= bundled_.build) {
    logger_.Info("the bundled patch (build {0}) is newer than the installed build {1}",
                 bundled_.build, installed->manifest.build);
    store_->Uninstall();
  }
  logger_.Info("running patch {0} ({1})", CurrentVersion().ToString(),
               store_->installed() ? "installed" : "bundled");
}

// Only records the result; the caller still has to leave its routine. An outcome other than
// Pending tells the awaiting routine that the work is over.
void PatchUpdatePlugin::End(Outcome outcome, std::string problem) {
  outcome_ = outcome;
  problem_ = std::move(problem);
}

// Only Failed and Refused can keep the plugin from running, and only when ContinueIfUpdateFail is
// false. A failure is then reported through Fail, while a refusal is the user's choice and quits
// with code 0. In the other cases the plugin runs with whichever patch CurrentVersion names.
Routine PatchUpdatePlugin::StartPlugin() {
  outcome_ = Outcome::Pending;
  problem_.clear();
  OpenStore();
  co_await CheckForUpdate();
  if (outcome_ == Outcome::Failed || outcome_ == Outcome::Refused) {
    const char* what = outcome_ == Outcome::Failed ? "failed" : "was refused";
    if (!continueIfUpdateFail_) {
      std::string message = "patch update " + std::string(what) + ": " + problem_ +
                            " (Patch.ContinueIfUpdateFail is false, so start-up ends here)";
      if (outcome_ == Outcome::Failed) {
        framework().Fail(message);
      } else {
        logger_.Warning("{0}", message);
        world().application().Quit(0);
      }
      co_return;
    }
    logger_.Warning("patch update {0} ({1}); going on with patch {2}", what, problem_,
                    CurrentVersion().ToString());
  }
  IsRunning = true;
}

// Asks the host until its answer is something other than Retry, then compares the offer in two
// steps, application version first and build second. No listener, no offer, an unreadable version
// and an offer for an older application all end as UpToDate, so they never block start-up.
Routine PatchUpdatePlugin::CheckForUpdate() {
  EventContextPtr answer;
  while (true) {
    if (!framework().HasListeners(FrameworkEvents::PatchCheckUpdate)) {
      End(Outcome::UpToDate);
      co_return;
    }
    if (++checks_ > kMaxChecks) {
      End(Outcome::Failed, "the update check kept failing");
      co_return;
    }
    auto reply = std::make_shared<Reply>();
    // A new context for each round, so values from an earlier answer do not carry over. It is
    // declared outside the loop because its settings are read after it.
    answer = std::make_shared<EventContext>();
    answer->senderName = Name();
    answer->confirmAction = [reply] {
      if (!reply->given) reply->given = reply->confirmed = true;
    };
    answer->cancelAction = [reply] { reply->given = true; };
    framework().Dispatch(FrameworkEvents::PatchCheckUpdate, answer);
    auto answered = [reply] { return reply->given; };
    co_await Until{answered};
    if (!reply->confirmed) {
      End(Outcome::Refused, "the update check was cancelled");
      co_return;
    }
    // The pointer form of any_cast gives null for an empty or differently typed value and does not
    // throw, so such an answer counts as Nothing.
    auto result = CheckUpdateResult::Nothing;
    if (const auto* r = std::any_cast<CheckUpdateResult>(&answer->data)) result = *r;
    if (result != CheckUpdateResult::Retry) {
      if (result == CheckUpdateResult::Nothing) {
        logger_.Info("no update offered");
        End(Outcome::UpToDate);
        co_return;
      }
      break;
    }
  }
  std::string offeredText = Setting(*answer, "PATCH_VERSION_STRING");
  auto offered = patch::PatchVersion::Parse(offeredText);
  if (!offered) {
    logger_.Warning("the offered version \"{0}\" cannot be read; no update", offeredText);
    End(Outcome::UpToDate);
    co_return;
  }
  const std::string& appVersion = world().application().version;
  // For application 1.0.0, an offer for 1.1.0 leads to the application download, one for 0.9.0 is
  // ignored, and one for 1.0.0 goes on to the build comparison.
  int app = patch::CompareVersions(offered->version, appVersion);
  if (app > 0) {
    std::string url = Setting(*answer, "PATCH_DOWNLOAD_APP_URL");
    Routine offer = OfferApplication(url, offered->version);
    co_await std::move(offer);
    co_return;
  }
  if (app < 0) {
    logger_.Warning("the offered patch {0} is for an older application than {1}; no update",
                    offeredText, appVersion);
    End(Outcome::UpToDate);
    co_return;
  }
  // Builds only go up: with build 4 running, an offer of 4 or 3 ends here and 5 goes on.
  if (offered->build <= CurrentVersion().build) {
    logger_.Info("patch {0} is up to date", CurrentVersion().ToString());
    End(Outcome::UpToDate);
    co_return;
  }
  std::string manifestUrl = Setting(*answer, "PATCH_UPDATE_PATCH_URL");
  Routine update = UpdatePatch(*offered, manifestUrl);
  co_await std::move(update);
}

// The strings are taken by value, so they live in the coroutine's own frame while it is suspended.
// With no listener for the question the reply is a refusal.
Routine PatchUpdatePlugin::OfferApplication(std::string url, std::string version) {
  logger_.Info("application version {0} is available at {1}", version, url);
  auto reply = Ask(FrameworkEvents::PatchRequestDownloadApp, std::any(url), false);
  auto answered = [reply] { return reply->given; };
  co_await Until{answered};
  if (!reply->confirmed) {
    End(Outcome::Refused, "application version " + version + " was not downloaded");
    co_return;
  }
  // The user leaves to install the new application; this one ends.
  logger_.Info("leaving to install application version {0} from {1}", version, url);
  // Recorded as UpToDate so that StartPlugin does not treat the exit as a failed or refused
  // update.
  End(Outcome::UpToDate);
  world().application().Quit(0);
}

// Fills `document` on success and leaves outcome_ Pending; on giving up it calls End and leaves
// `document` as it was. The host is asked after each failed attempt whether to try again. Attempts
// count from 0 and the one numbered 100 is the last, which makes 101 requests at most.
Routine PatchUpdatePlugin::FetchManifest(std::string url, std::shared_ptr<std::string> document) {
  for (int attempt = 0;; ++attempt) {
    WebOptions options = web_->options();
    options.maxResponseBytes = kMaxManifestBytes;
    web_->SetOptions(options);
    auto request = std::make_shared<WebRequest>(WebRequest::Method::Get, url);
    request->SetTimeout(kManifestTimeout);
    web_->Start(request);
    co_await WaitFor(request);
    // A request that ran out of time may have neither error flag set, so isDone is tested as well.
    // Failing without an error text is reported as a time-out below.
    if (request->isDone() && !request->isNetworkError() && !request->isHttpError()) {
      const auto& bytes = request->downloadedBytes();
      document->assign(bytes.begin(), bytes.end());
      co_return;
    }
    std::string error = request->error().empty() ? "timed out" : request->error();
    logger_.Warning("cannot fetch the patch manifest {0}: {1}", url, error);
    auto reply = Ask(FrameworkEvents::PatchNetError, std::any(error), false);
    auto answered = [reply] { return reply->given; };
    co_await Until{answered};
    if (!reply->confirmed || attempt >= kMaxNetworkRetries) {
      End(Outcome::Failed, "cannot fetch the patch manifest: " + error);
      co_return;
    }
  }
}

// Checks what needs no network first, then fetches, verifies and downloads. A missing store counts
// as a failure only here, when there is an update that cannot be installed; without an offer the
// same set-up starts normally.
Routine PatchUpdatePlugin::UpdatePatch(patch::PatchVersion offered, std::string manifestUrl) {
  if (!store_) {
    End(Outcome::Failed,
        keyProblem_.empty() ? std::string("no persistent data folder") : keyProblem_);
    co_return;
  }
  if (!IsWebUrl(manifestUrl)) {
    End(Outcome::Failed, "the patch URL \"" + manifestUrl + "\" is not an http or https URL");
    co_return;
  }
  // An instance of its own, started with the default one's options, so the response limit set in
  // FetchManifest is put on this one.
  if (!web_) {
    web_ = std::make_unique<WebRequests>(WebRequests::Default().options());
  }
  logger_.Info("patch {0} is offered (running {1}): fetching {2}", offered.ToString(),
               CurrentVersion().ToString(), manifestUrl);
  auto document = std::make_shared<std::string>();
  Routine fetch = FetchManifest(manifestUrl, document);
  co_await std::move(fetch);
  // FetchManifest has no return value; an outcome already set means it gave up and the document is
  // not filled.
  if (outcome_ != Outcome::Pending) co_return;
  patch::PatchManifest manifest;
  try {
    manifest = patch::OpenSignedManifest(*document, publicKey_);
  } catch (const patch::PatchError& e) {
    logger_.Error("patch {0} rejected: {1}", offered.ToString(), e.what());
    End(Outcome::Failed, std::string("the manifest is rejected: ") + e.what());
    co_return;
  }
  // The comparison with the running build was made on the host's offer, which is not signed.
  // Demanding the same version and build here makes that result hold for the signed manifest too.
  if (!(manifest.Version() == offered)) {
    logger_.Error("patch rejected: the manifest is for {0}, the offer for {1}",
                  manifest.Version().ToString(), offered.ToString());
    End(Outcome::Failed,
        "the manifest is for " + manifest.Version().ToString() + ", not " + offered.ToString());
    co_return;
  }
  logger_.Info("manifest of patch {0} verified: {1} files", offered.ToString(),
               manifest.files.size());
  std::string baseUrl = FilesBaseUrl(manifestUrl);
  // The signed document goes along with the parsed manifest because Install stores it as received,
  // and the next start verifies its signature again.
  Routine download = Download(baseUrl, std::move(manifest), document);
  co_await std::move(download);
}

// Stages the missing files, asking the host first if there are some, and installs them once all
// have arrived. Files staged before a failure or refusal are left in place, so a later run for the
// same build fetches only the rest.
Routine PatchUpdatePlugin::Download(std::string baseUrl, patch::PatchManifest manifest,
                                    std::shared_ptr<std::string> document) {
  const std::filesystem::path bundledDir = framework().settings().patchDirectory;
  std::filesystem::path staging;
  patch::PatchPlan plan;
  try {
    // Creates the folder the downloads go to and clears other builds, while Plan looks at what is
    // already staged for this one.
    staging = store_->PrepareStaging(manifest.build);
    plan = store_->Plan(manifest, bundledDir);
  } catch (const patch::PatchError& e) {
    logger_.Error("patch {0} cannot be staged: {1}", manifest.Version().ToString(), e.what());
    End(Outcome::Failed, e.what());
    co_return;
  }
  const std::uint64_t bytes = plan.DownloadBytes();
  logger_.Info("patch {0}: {1} files ({2} bytes) to download, {3} already here",
               manifest.Version().ToString(), plan.download.size(), bytes, plan.stored.size());
  if (!plan.download.empty()) {
    auto reply = Ask(FrameworkEvents::PatchRequestDownloadPatches,
                     std::any(static_cast<double>(bytes)), true);
    auto answered = [reply] { return reply->given; };
    co_await Until{answered};
    if (!reply->confirmed) {
      End(Outcome::Refused,
          "the download of patch " + manifest.Version().ToString() + " was declined");
      co_return;
    }
  }
  framework().Dispatch(FrameworkEvents::PatchUpdateStart, std::any(), Name());
  patch::PatchDownload download(*web_, baseUrl, staging, plan.download);
  // Below any real progress, so that a first value of 0 is sent as well.
  float shown = -1;
  int retries = 0;
  // Each round polls, reports progress and only then looks at the state, so the last progress
  // value goes out before the loop ends.
  while (true) {
    download.Poll();
    if (download.totalBytes() > 0) {
      float progress = static_cast<float>(static_cast<double>(download.receivedBytes()) /
                                          static_cast<double>(download.totalBytes()));
      if (progress != shown) {
        shown = progress;
        framework().Dispatch(FrameworkEvents::PatchUpdateProgress, std::any(progress), Name());
      }
    }
    auto state = download.state();
    if (state == patch::PatchDownload::State::Done) break;
    if (state == patch::PatchDownload::State::Rejected) {
      logger_.Error("patch {0} rejected: {1}", manifest.Version().ToString(), download.error());
      End(Outcome::Failed, "a downloaded file is rejected: " + download.error());
      co_return;
    }
    if (state == patch::PatchDownload::State::NetworkError) {
      logger_.Warning("patch download interrupted: {0}", download.error());
      auto reply = Ask(FrameworkEvents::PatchNetError, std::any(download.error()), false);
      auto answered = [reply] { return reply->given; };
      co_await Until{answered};
      // The count covers the whole download, not a single file, and is never reset: 100 confirmed
      // retries are allowed and the next network error ends the update.
      if (!reply->confirmed || ++retries > kMaxNetworkRetries) {
        logger_.Error("patch {0} not installed: the download failed ({1})",
                      manifest.Version().ToString(), download.error());
        End(Outcome::Failed, "the download failed: " + download.error());
        co_return;
      }
      // Files finished before the error are kept. The loop goes straight back to Poll without
      // waiting for a frame.
      download.Retry();
      continue;
    }
    // Gives control back so that Update can poll the web requests; without it the running request
    // would make no progress and the loop would not end.
    co_await NextFrame{};
  }
  if (!plan.download.empty())
    logger_.Info("patch {0}: {1} files downloaded and verified", manifest.Version().ToString(),
                 plan.download.size());
  try {
    // The first plan still lists the fetched files as downloads, which Install refuses. A new plan
    // finds them in staging, hashes them again and lists them as stored. If one has gone missing
    // or changed, it is back among the downloads and Install throws.
    store_->Install(*document, manifest, store_->Plan(manifest, bundledDir));
  } catch (const patch::PatchError& e) {
    logger_.Error("patch {0} cannot be installed: {1}", manifest.Version().ToString(), e.what());
    End(Outcome::Failed, e.what());
    co_return;
  }
  logger_.Info("patch {0} installed", manifest.Version().ToString());
  framework().Dispatch(FrameworkEvents::PatchUpdateComplete, std::any(), Name());
  End(Outcome::Installed);
}

}  // namespace gh
