#pragma once
// The scripts' bookkeeping of the asset bundles a scene needs: which bundles
// this cache asked the resource manager for, how many have finished loading,
// progress as a fraction, and actions waiting until all are loaded. Loading,
// reference counting and unloading belong to the resource manager.
//
// The state lives in a shared block that pending completions hold too, so a
// cache dropped by its owner while loads run still finishes them (and calls
// its listener and actions) instead of touching freed memory.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/resource_manager.h"

namespace Game {

enum class AssetBundleState : std::int32_t { Unload = 0, Loaded = 1 };

class AssetBundleCache {
 public:
  using ProgressAction = std::function<void(float)>;
  using Action = std::function<void()>;

  // An empty cache reporting to `progress` (may be empty); `resources` must
  // outlive the cache's loads.
  AssetBundleCache(gh::ResourceManager& resources, ProgressAction progress);
  // The same on the running resource manager (gh::AssetBundleError when none runs).
  explicit AssetBundleCache(ProgressAction progress = {});

  std::int32_t TotalCount() const;
  std::int32_t LoadedCount() const;
  AssetBundleState StateOf(std::string_view bundleName) const;  // Unload when not held
  bool Holds(std::string_view bundleName) const;

  // Loads each name not held yet, now; then reports progress.
  // gh::AssetBundleError from a bundle that cannot be loaded (the names before it stay held).
  void AddAssetBundles(std::span<const std::string> bundleNames);
  // Starts loading each name not held yet; `callback` runs once every held
  // bundle is loaded (at once when nothing is pending).
  void AddAsyncAssetBundles(std::span<const std::string> bundleNames, Action callback);
  void RemoveAssetBundle(std::string_view bundleName);
  // Releases every held bundle; waiting actions and the listener stay.
  void ClearAll();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace Game
