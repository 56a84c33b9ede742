#pragma once
// The framework's resource manager for asset bundles. A bundle named "a/b"
// is the folder `<root>/a/b` (every file under it, recursively); the root is
// the patch's "bundles" folder. Names are checked so none reaches outside
// the root.
//
// Bundles are reference-counted across their users: every LoadBundle and
// every LoadBundleAsync holds one reference, every ReleaseBundle drops one,
// and the bundle is unloaded when none is left (a load still running then
// finishes into nothing).
//
// Asynchronous loads read the files on one worker thread (or, with
// `workerThread` off, on the main thread in the next frame, which tests use
// for exact ordering). Their completions are raised on the main thread by
// Poll, which the manager runs once per frame of the world through a routine.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/engine/routine.h"
#include "platform/log/logger.h"
#include "platform/resources/asset_bundle.h"

namespace gh {

class World;

class ResourceManager {
 public:
  struct Options {
    bool workerThread = true;
  };
  // Folder of the bundles inside a patch directory.
  static std::filesystem::path BundleRoot(const std::filesystem::path& patchDirectory) {
    return patchDirectory / "bundles";
  }

  ResourceManager(World& world, std::filesystem::path bundleRoot);
  ResourceManager(World& world, std::filesystem::path bundleRoot, Options options);
  ~ResourceManager();
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;

  // The manager the runner started (the first alive), for script-made
  // caches; null when none runs.
  static ResourceManager* Instance();

  const std::filesystem::path& bundleRoot() const { return root_; }

  // Loads now (or takes the loaded bundle) and holds a reference.
  // AssetBundleError when the name is invalid or the bundle cannot be read;
  // no reference is held then.
  std::shared_ptr<const AssetBundle> LoadBundle(std::string_view name);
  // Starts a load (or joins the one running) and holds a reference.
  // AssetBundleError at once for an invalid name; read failures arrive as a
  // completed request with an error.
  std::shared_ptr<AssetBundleRequest> LoadBundleAsync(std::string_view name);
  // Drops one reference; false when the bundle is not held.
  bool ReleaseBundle(std::string_view name);

  int RefCount(std::string_view name) const;
  // The bundle when loaded, else null.
  std::shared_ptr<const AssetBundle> FindBundle(std::string_view name) const;
  bool IsLoading(std::string_view name) const;

  // Main thread, once per frame: raises the completions that are due.
  void Poll();
  // Whether loads are running or completions are due.
  bool Busy() const;

  // "a/b": non-empty "/"-separated parts, none "." or "..", no "\" or NUL.
  static bool IsValidName(std::string_view name);

 private:
  struct Job;
  struct Entry;
  struct Result;

  std::filesystem::path Source(std::string_view name) const;
  void Submit(const std::shared_ptr<Job>& job);
  void RunWorker(std::stop_token stop);
  void Complete(Result result);
  Routine PollEachFrame();

  World& world_;
  std::filesystem::path root_;
  Options options_;
  Logger logger_{"Resources"};
  std::map<std::string, Entry, std::less<>> entries_;
  std::vector<std::shared_ptr<AssetBundleRequest>> due_;  // completions for the next Poll
  std::vector<std::shared_ptr<Job>> inlineJobs_;          // without a worker thread

  // Shared with the worker thread.
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::shared_ptr<Job>> jobs_;
  std::vector<Result> finished_;
  int running_ = 0;  // jobs submitted and not yet completed on the main thread

  std::jthread worker_;  // last: stops and joins before the rest goes
};

}  // namespace gh
