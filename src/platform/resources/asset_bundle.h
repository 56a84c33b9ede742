#pragma once
// An asset bundle: a named set of files of the patch, held in memory while
// loaded, and the request handle of an asynchronous load.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gh {

class AssetBundleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AssetBundle {
 public:
  AssetBundle(std::string name, std::filesystem::path source,
              std::map<std::string, std::string, std::less<>> assets)
      : name_(std::move(name)), source_(std::move(source)), assets_(std::move(assets)) {}

  const std::string& name() const { return name_; }
  const std::filesystem::path& source() const { return source_; }
  // Paths inside the bundle, "/"-separated, sorted.
  std::vector<std::string> AssetNames() const;
  bool Contains(std::string_view asset) const { return assets_.find(asset) != assets_.end(); }
  // The asset's bytes, or none.
  const std::string* Find(std::string_view asset) const;
  std::size_t ByteSize() const;

 private:
  std::string name_;
  std::filesystem::path source_;
  std::map<std::string, std::string, std::less<>> assets_;
};

// Shared between the loading thread (progress) and the main thread (the rest).
struct AssetBundleLoadProgress {
  std::atomic<float> value{0};
};

// One asynchronous load, as its caller sees it. Completion handlers run on
// the main thread: those added before the load completes run when it does, in
// a later frame than the load started (even when the bundle was loaded
// already); those added afterwards run at once.
class AssetBundleRequest {
 public:
  using Handler = std::function<void(const AssetBundleRequest&)>;

  AssetBundleRequest(std::string bundleName, std::shared_ptr<AssetBundleLoadProgress> progress)
      : bundleName_(std::move(bundleName)), progress_(std::move(progress)) {}

  const std::string& bundleName() const { return bundleName_; }
  // True once the bundle is loaded (or failed); the completion may still be
  // due in the next frame.
  bool isDone() const { return done_; }
  float progress() const;
  // The loaded bundle; null when the load failed (see error()).
  const std::shared_ptr<const AssetBundle>& bundle() const { return bundle_; }
  const std::string& error() const { return error_; }

  void OnCompleted(Handler handler);

 private:
  friend class ResourceManager;
  void Finish(std::shared_ptr<const AssetBundle> bundle, std::string error);
  void RaiseCompleted();

  std::string bundleName_;
  std::shared_ptr<AssetBundleLoadProgress> progress_;
  std::shared_ptr<const AssetBundle> bundle_;
  std::string error_;
  std::vector<Handler> handlers_;
  std::int64_t startFrame_ = 0;  // completion is raised in a later frame
  bool done_ = false;
  bool raised_ = false;
};

}  // namespace gh
