/*
 * Answers lookups in a bundle held wholly in memory, and takes a load request through two steps:
 * Finish stores the outcome, then RaiseCompleted calls the waiting handlers, once.
 */
#include "platform/resources/asset_bundle.h"

#include "platform/log/logger.h"

namespace gh {

std::vector<std::string> AssetBundle::AssetNames() const {
  std::vector<std::string> names;
  names.reserve(assets_.size());
  for (const auto& [name, bytes] : assets_) names.push_back(name);
  return names;
}

const std::string* AssetBundle::Find(std::string_view asset) const {
  auto it = assets_.find(asset);
  return it == assets_.end() ? nullptr : &it->second;
}

std::size_t AssetBundle::ByteSize() const {
  std::size_t total = 0;
  for (const auto& [name, bytes] : assets_) total += bytes.size();
  return total;
}

float AssetBundleRequest::progress() const {
  // Checked first because a request for a bundle already in memory has no progress object; a
  // failed load reads 1 too.
  if (done_) return 1.0f;
  return progress_ ? progress_->value.load(std::memory_order_relaxed) : 0.0f;
}

void AssetBundleRequest::OnCompleted(Handler handler) {
  if (!handler) return;
  if (raised_) {
    handler(*this);
    return;
  }
  handlers_.push_back(std::move(handler));
}

void AssetBundleRequest::Finish(std::shared_ptr<const AssetBundle> bundle, std::string error) {
  bundle_ = std::move(bundle);
  error_ = std::move(error);
  done_ = true;
}

void AssetBundleRequest::RaiseCompleted() {
  if (raised_) return;
  // Set before the handlers run, so a handler added by one of them is called at once; queued in
  // handlers_ it would never run.
  raised_ = true;
  auto handlers = std::exchange(handlers_, {});
  for (auto& handler : handlers) {
    // One failing handler must not keep the others from hearing of the load.
    try {
      handler(*this);
    } catch (const std::exception& e) {
      Logger("Resources")
          .Error("Completion handler of asset bundle {0} failed: {1}", bundleName_, e.what());
    }
  }
}

}  // namespace gh
