/*
 * Reads bundle folders into memory and shares each loaded bundle among its users by a count kept
 * per name in entries_. An asynchronous load travels as a Job to the worker or to inlineJobs_,
 * comes back to Complete as a Result, and puts its requests in due_, from where Poll raises them.
 * entries_, due_ and inlineJobs_ belong to the main thread and have no lock; mutex_ guards jobs_,
 * finished_ and running_.
 */
#include "platform/resources/resource_manager.h"

#include <fstream>
#include <system_error>

#include "platform/engine/world.h"

namespace gh {

namespace fs = std::filesystem;

// One read of one bundle, shared by the requests that joined it. The worker touches name, source
// and progress only, so requests can grow while it reads.
struct ResourceManager::Job {
  // Set before submission, read by the worker.
  std::string name;
  fs::path source;
  std::shared_ptr<AssetBundleLoadProgress> progress = std::make_shared<AssetBundleLoadProgress>();
  std::int64_t startFrame = 0;
  // Main thread only.
  std::vector<std::shared_ptr<AssetBundleRequest>> requests;
};

struct ResourceManager::Entry {
  int refs = 0;
  std::shared_ptr<const AssetBundle> bundle;  // set once loaded
  std::shared_ptr<Job> pending;               // the load running for it
};

struct ResourceManager::Result {
  std::shared_ptr<Job> job;
  std::shared_ptr<const AssetBundle> bundle;
  std::string error;
};

namespace {

// Lists the files first and reads them second, since progress needs the total size beforehand. It
// touches no manager state, which lets the worker run it without the lock.
std::shared_ptr<const AssetBundle> ReadBundle(const std::string& name, const fs::path& source,
                                              AssetBundleLoadProgress* progress) {
  std::error_code ec;
  if (!fs::is_directory(source, ec))
    throw AssetBundleError("asset bundle \"" + name + "\" not found at " + source.string());
  std::vector<std::pair<std::string, fs::path>> files;
  std::uintmax_t total = 0;
  for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    files.emplace_back(it->path().lexically_relative(source).generic_string(), it->path());
    total += it->file_size(ec);
  }
  if (ec) throw AssetBundleError("cannot list asset bundle \"" + name + "\": " + ec.message());
  std::map<std::string, std::string, std::less<>> assets;
  std::uintmax_t read = 0;
  for (const auto& [asset, path] : files) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    std::error_code sizeError;
    bytes.resize(static_cast<size_t>(fs::file_size(path, sizeError)));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (sizeError || !in || in.gcount() != static_cast<std::streamsize>(bytes.size()))
      throw AssetBundleError("cannot read " + path.string() + " of asset bundle \"" + name + "\"");
    read += bytes.size();
    // With 1200 bytes in total, a first file of 300 stores 0.25. A bundle of empty files has total
    // 0 and skips the division.
    if (progress && total > 0)
      progress->value.store(static_cast<float>(static_cast<double>(read) / total),
                            std::memory_order_relaxed);
    assets.emplace(asset, std::move(bytes));
  }
  return std::make_shared<const AssetBundle>(name, source, std::move(assets));
}

// The running manager; main thread only.
ResourceManager* instance = nullptr;

}  // namespace

ResourceManager* ResourceManager::Instance() {
  return instance;
}

ResourceManager::ResourceManager(World& world, fs::path bundleRoot)
    : ResourceManager(world, std::move(bundleRoot), Options{}) {}

ResourceManager::ResourceManager(World& world, fs::path bundleRoot, Options options)
    : world_(world), root_(std::move(bundleRoot)), options_(options) {
  if (!instance) instance = this;
  world_.routines().Start(PollEachFrame(), this);
  if (options_.workerThread)
    worker_ = std::jthread([this](std::stop_token stop) { RunWorker(stop); });
}

ResourceManager::~ResourceManager() {
  if (instance == this) instance = nullptr;
  // Needs the world still alive, so the world must outlive the manager.
  world_.routines().StopAll(this);
  if (worker_.joinable()) {
    worker_.request_stop();
    wake_.notify_all();
    worker_.join();
  }
}

bool ResourceManager::IsValidName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return false;
  // For "a/b" the parts are [0,1) and [2,3), then start is 4 and the loop ends. "a//b" gives an
  // empty part at 2 and is refused.
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

fs::path ResourceManager::Source(std::string_view name) const {
  if (!IsValidName(name))
    throw AssetBundleError("invalid asset bundle name \"" + std::string(name) + "\"");
  return root_ / fs::path(std::string(name));
}

std::shared_ptr<const AssetBundle> ResourceManager::LoadBundle(std::string_view name) {
  fs::path source = Source(name);
  auto it = entries_.find(name);
  if (it != entries_.end() && it->second.bundle) {
    ++it->second.refs;
    return it->second.bundle;
  }
  // Not loaded, or still loading: read it now. A load running meanwhile
  // finishes into the bundle read here.
  auto bundle = ReadBundle(std::string(name), source, nullptr);
  // Reached only when the read succeeded, so a throw leaves entries_ and the count untouched.
  Entry& entry = entries_[std::string(name)];
  entry.bundle = bundle;
  ++entry.refs;
  return bundle;
}

std::shared_ptr<AssetBundleRequest> ResourceManager::LoadBundleAsync(std::string_view name) {
  fs::path source = Source(name);
  Entry& entry = entries_[std::string(name)];
  ++entry.refs;
  if (entry.bundle) {
    auto request = std::make_shared<AssetBundleRequest>(std::string(name), nullptr);
    // Finished already, yet its completion waits in due_ for a later frame, so the caller has time
    // to add handlers.
    request->Finish(entry.bundle, {});
    request->startFrame_ = world_.time().frameCount;
    due_.push_back(request);
    return request;
  }
  if (!entry.pending) {
    auto job = std::make_shared<Job>();
    job->name = std::string(name);
    job->source = std::move(source);
    job->startFrame = world_.time().frameCount;
    entry.pending = job;
    Submit(job);
  }
  auto request = std::make_shared<AssetBundleRequest>(std::string(name), entry.pending->progress);
  request->startFrame_ = world_.time().frameCount;
  // Adding after Submit is in time: even if the worker finishes at once, Complete runs on this
  // thread, in a later Poll.
  entry.pending->requests.push_back(request);
  return request;
}

bool ResourceManager::ReleaseBundle(std::string_view name) {
  auto it = entries_.find(name);
  if (it == entries_.end()) return false;
  // Two loads give 2; the first release leaves 1, the second erases the entry. A caller's own
  // shared_ptr keeps the bytes alive after that.
  if (--it->second.refs <= 0) entries_.erase(it);
  return true;
}

int ResourceManager::RefCount(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? 0 : it->second.refs;
}

std::shared_ptr<const AssetBundle> ResourceManager::FindBundle(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : it->second.bundle;
}

bool ResourceManager::IsLoading(std::string_view name) const {
  auto it = entries_.find(name);
  // A LoadBundle during an asynchronous read makes this false, while Busy stays true until the job
  // is completed.
  return it != entries_.end() && it->second.pending && !it->second.bundle;
}

bool ResourceManager::Busy() const {
  std::lock_guard lock(mutex_);
  return running_ > 0 || !due_.empty();
}

void ResourceManager::Submit(const std::shared_ptr<Job>& job) {
  {
    std::lock_guard lock(mutex_);
    ++running_;
    if (options_.workerThread) jobs_.push_back(job);
  }
  if (options_.workerThread)
    wake_.notify_one();
  else
    inlineJobs_.push_back(job);
}

void ResourceManager::RunWorker(std::stop_token stop) {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      // On a stop request this still returns true as long as jobs are queued, so the worker drains
      // the queue before it leaves and the destructor's join waits for that.
      if (!wake_.wait(lock, stop, [&] { return !jobs_.empty(); })) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    Result result{job, nullptr, {}};
    // Read without the lock, so the main thread can submit and poll meanwhile. An exception
    // leaving the thread would end the process, so it becomes the error text.
    try {
      result.bundle = ReadBundle(job->name, job->source, job->progress.get());
    } catch (const std::exception& e) {
      result.error = e.what();
    }
    std::lock_guard lock(mutex_);
    finished_.push_back(std::move(result));
  }
}

void ResourceManager::Complete(Result result) {
  {
    std::lock_guard lock(mutex_);
    --running_;
  }
  const std::shared_ptr<Job>& job = result.job;
  std::shared_ptr<const AssetBundle> bundle;
  std::string error;
  bool released = false;
  auto it = entries_.find(job->name);
  // Comparing the job and not just the name matters when a bundle is released and requested again:
  // the old job finds a newer one in pending and ends as released, while the newer one fills the
  // entry.
  if (it != entries_.end() && it->second.pending == job) {
    Entry& entry = it->second;
    entry.pending.reset();
    // A bundle that LoadBundle read meanwhile wins, so the entry's users share one object; an
    // error of this read is then dropped too.
    if (!entry.bundle && result.bundle) entry.bundle = result.bundle;
    bundle = entry.bundle;
    if (!bundle) error = result.error;
  } else {
    released = true;
    error = "asset bundle \"" + job->name + "\" was released before its load finished";
  }
  if (released)
    logger_.Debug("{0}", error);
  else if (!error.empty())
    logger_.Error("Cannot load asset bundle {0}: {1}", job->name, error);
  for (auto& request : job->requests) {
    request->Finish(bundle, error);
    due_.push_back(request);
  }
}

// Without a worker, a load started in frame 10 is skipped by a Poll in frame 10, then read and
// raised by the Poll of frame 11. A request that joins it in frame 11 before that Poll is raised
// in frame 12.
void ResourceManager::Poll() {
  const std::int64_t frame = world_.time().frameCount;
  // Without a worker, loads run here, in a frame after the one that started them.
  std::vector<std::shared_ptr<Job>> jobs;
  for (auto it = inlineJobs_.begin(); it != inlineJobs_.end();) {
    if ((*it)->startFrame < frame) {
      jobs.push_back(std::move(*it));
      it = inlineJobs_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& job : jobs) {
    Result result{job, nullptr, {}};
    try {
      result.bundle = ReadBundle(job->name, job->source, job->progress.get());
    } catch (const std::exception& e) {
      result.error = e.what();
    }
    Complete(std::move(result));
  }
  std::vector<Result> finished;
  {
    std::lock_guard lock(mutex_);
    // Swapped out because Complete locks mutex_ itself and would deadlock if called with it held.
    finished.swap(finished_);
  }
  for (auto& result : finished) Complete(std::move(result));

  // Completions due from an earlier frame; those of loads started in this
  // frame wait for the next.
  std::vector<std::shared_ptr<AssetBundleRequest>> raise;
  for (auto it = due_.begin(); it != due_.end();) {
    if ((*it)->startFrame_ < frame) {
      raise.push_back(std::move(*it));
      it = due_.erase(it);
    } else {
      ++it;
    }
  }
  // Raised from a separate list because a handler may call LoadBundleAsync, which can append to
  // due_.
  for (auto& request : raise) request->RaiseCompleted();
}

Routine ResourceManager::PollEachFrame() {
  for (;;) {
    co_await NextFrame{};
    Poll();
  }
}

}  // namespace gh
