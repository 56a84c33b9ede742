// Lua binding of AssetBundleCache: a class of module "Game".
//
//   local cache = Game.AssetBundleCache.New(function(progress) bar.value = progress end)
//   cache:AddAsyncAssetBundles({"fish/common", "fish/room1"}, function() OpenRoom() end)
//   print(cache.LoadedCount, cache.TotalCount)
//   cache:RemoveAssetBundle("fish/room1")
//   cache:ClearAll()
//
// New(progress) works on the running resource manager; progress may be nil.
#include "platform/lua/bind.h"
#include "util/asset_bundle_cache.h"
#include "util/device_services.h"

namespace Game {

void RegisterAssetBundleCacheLua(gh::lua::Binder& b) {
  b.Module("Game")
      .Class<AssetBundleCache>("AssetBundleCache")
      .Constructor<>()
      .Constructor<gh::Callback<void(float)>>()
      .Function("AddAssetBundles",
                [](AssetBundleCache& self, std::vector<std::string> bundleNames) {
                  self.AddAssetBundles(bundleNames);
                })
      .Function("AddAsyncAssetBundles",
                [](AssetBundleCache& self, std::vector<std::string> bundleNames,
                   gh::Callback<void()> callback) {
                  AssetBundleCache::Action action;
                  if (callback) action = [callback = std::move(callback)] { callback(); };
                  self.AddAsyncAssetBundles(bundleNames, std::move(action));
                })
      .Function("RemoveAssetBundle", &AssetBundleCache::RemoveAssetBundle)
      .Function("ClearAll", &AssetBundleCache::ClearAll)
      .Property("TotalCount", &AssetBundleCache::TotalCount)
      .Property("LoadedCount", &AssetBundleCache::LoadedCount);
}

}  // namespace Game
