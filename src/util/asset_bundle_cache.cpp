/*
 * Keeps a map of held bundles with a count of the loaded ones, and tells listeners when these
 * change. The public class works on a shared State. Synchronous loads enter the map as Loaded,
 * asynchronous ones as Unload until OnLoaded flips them; both then meet in HandleProgressChange,
 * which runs the waiting actions once nothing is pending and reports the fraction.
 */
#include "util/asset_bundle_cache.h"

#include <algorithm>

namespace Game {

struct AssetBundleCache::State : std::enable_shared_from_this<State> {
  State(gh::ResourceManager& resources, ProgressAction progress)
      : resources(resources), _progress(std::move(progress)) {}

  void AddAssetBundles(std::span<const std::string> bundleNames);
  void AddAsyncAssetBundles(std::span<const std::string> bundleNames, Action callback);
  void OnLoaded(const std::string& bundleName);
  void RemoveAssetBundle(std::string_view bundleName);
  void ClearAll();
  void HandleProgressChange();

  gh::ResourceManager& resources;
  // Holds pending bundles too, marked Unload. std::less<> allows lookups by string_view without
  // building a string.
  std::map<std::string, AssetBundleState, std::less<>> _bundleStates;
  // Equals the number of Loaded entries in the map, so a change to one must go with the other.
  std::int32_t _loadedCount = 0;
  ProgressAction _progress;
  std::vector<Action> callbacks;
  // Starts true, so an action given while nothing is pending runs at once.
  bool _isAllDone = true;
  bool notifying_ = false;  // waiting actions are running
};

void AssetBundleCache::State::AddAssetBundles(std::span<const std::string> bundleNames) {
  for (const std::string& name : bundleNames) {
    // This also skips a name whose asynchronous load is still pending; it stays pending after this
    // call.
    if (_bundleStates.count(name)) continue;
    // Loaded before it is recorded, so a throw leaves no entry for the failed name.
    resources.LoadBundle(name);
    _bundleStates.emplace(name, AssetBundleState::Loaded);
    ++_loadedCount;
  }
  HandleProgressChange();
}

void AssetBundleCache::State::AddAsyncAssetBundles(std::span<const std::string> bundleNames,
                                                   Action callback) {
  for (const std::string& name : bundleNames) {
    if (_bundleStates.count(name)) continue;
    auto request = resources.LoadBundleAsync(name);
    // Recorded before the handler is attached, because OnLoaded ignores names it does not find.
    _bundleStates.emplace(name, AssetBundleState::Unload);
    // The handler keeps this state alive until the load completes.
    request->OnCompleted(
        [self = shared_from_this(), name](const gh::AssetBundleRequest&) { self->OnLoaded(name); });
    if (!request->isDone()) _isAllDone = false;
  }
  if (!callback) return;
  if (_isAllDone)
    callback();
  else
    callbacks.push_back(std::move(callback));
}

void AssetBundleCache::State::OnLoaded(const std::string& bundleName) {
  auto it = _bundleStates.find(bundleName);
  // A completion may arrive after its bundle was removed, or find it counted already; counting it
  // then would put _loadedCount out of step with the map.
  if (it == _bundleStates.end() || it->second == AssetBundleState::Loaded) return;
  it->second = AssetBundleState::Loaded;
  ++_loadedCount;
  HandleProgressChange();
}

void AssetBundleCache::State::HandleProgressChange() {
  auto keep = shared_from_this();  // an action may drop the last owner
  const std::int32_t total = static_cast<std::int32_t>(_bundleStates.size());
  // An empty map counts as all done: 0 >= 0 runs the waiting actions, and the progress reported
  // below is 0 instead of a division by zero.
  if (_loadedCount >= total) {
    _isAllDone = true;
    // An action that adds or removes bundles can come back here; notifying_ keeps it from running
    // the same list again.
    if (!notifying_) {
      // Run the actions waiting now; actions added while they run (a load
      // started from inside one) stay for a later completion. An exception
      // stops the run and leaves the list as it was.
      std::vector<Action> waiting = callbacks;
      notifying_ = true;
      try {
        for (auto& action : waiting)
          if (action) action();
      } catch (...) {
        notifying_ = false;
        throw;
      }
      notifying_ = false;
      // New actions were appended behind the ones that ran: with 2 run and 1 added, the first 2 go
      // and the third stays.
      callbacks.erase(callbacks.begin(),
                      callbacks.begin() +
                          static_cast<std::ptrdiff_t>(std::min(waiting.size(), callbacks.size())));
    }
  }
  if (_progress) _progress(total == 0 ? 0.0f : static_cast<float>(_loadedCount) / total);
}

void AssetBundleCache::State::RemoveAssetBundle(std::string_view bundleName) {
  auto it = _bundleStates.find(bundleName);
  if (it == _bundleStates.end()) return;
  if (it->second == AssetBundleState::Loaded) --_loadedCount;
  // Copied because erase destroys the key, and bundleName may itself be a view of it.
  std::string name = it->first;
  _bundleStates.erase(it);
  resources.ReleaseBundle(name);
  HandleProgressChange();
}

void AssetBundleCache::State::ClearAll() {
  // The map is emptied before the releases, so code they might call back into finds nothing held.
  // No progress is reported here.
  auto states = std::exchange(_bundleStates, {});
  _loadedCount = 0;
  for (const auto& [name, state] : states) resources.ReleaseBundle(name);
}

AssetBundleCache::AssetBundleCache(gh::ResourceManager& resources, ProgressAction progress)
    : state_(std::make_shared<State>(resources, std::move(progress))) {}

namespace {
gh::ResourceManager& RunningResources() {
  gh::ResourceManager* resources = gh::ResourceManager::Instance();
  if (!resources) throw gh::AssetBundleError("no resource manager is running");
  return *resources;
}
}  // namespace

AssetBundleCache::AssetBundleCache(ProgressAction progress)
    : AssetBundleCache(RunningResources(), std::move(progress)) {}

std::int32_t AssetBundleCache::TotalCount() const {
  return static_cast<std::int32_t>(state_->_bundleStates.size());
}

std::int32_t AssetBundleCache::LoadedCount() const {
  return state_->_loadedCount;
}

// A bundle still loading also gives Unload; Holds tells it from one that is not held.
AssetBundleState AssetBundleCache::StateOf(std::string_view bundleName) const {
  auto it = state_->_bundleStates.find(bundleName);
  return it == state_->_bundleStates.end() ? AssetBundleState::Unload : it->second;
}

bool AssetBundleCache::Holds(std::string_view bundleName) const {
  return state_->_bundleStates.find(bundleName) != state_->_bundleStates.end();
}

// Each call works on its own reference to the state, so an action that drops
// this cache cannot free the state under it.
void AssetBundleCache::AddAssetBundles(std::span<const std::string> bundleNames) {
  auto state = state_;
  state->AddAssetBundles(bundleNames);
}

void AssetBundleCache::AddAsyncAssetBundles(std::span<const std::string> bundleNames,
                                            Action callback) {
  auto state = state_;
  state->AddAsyncAssetBundles(bundleNames, std::move(callback));
}

void AssetBundleCache::RemoveAssetBundle(std::string_view bundleName) {
  auto state = state_;
  state->RemoveAssetBundle(bundleName);
}

void AssetBundleCache::ClearAll() {
  auto state = state_;
  state->ClearAll();
}

}  // namespace Game
