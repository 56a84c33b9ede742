// Lua bindings of resources, module "Engine": text resources of the patch
// (Resources.Load, LoadAll, LoadAsync), asset bundles of the resource manager, text assets.
//
//   local languages = Engine.Resources.Load("languages")       -- a TextAsset, or nil
//   print(languages.name, #languages.text)
//   for _, t in ipairs(Engine.Resources.LoadAll("levels")) do print(t.name) end  -- "levels/1", ...
//   local req = Engine.Resources.LoadAsync("languages"); req:AddCompleted(function() use(req.asset)
//   end) local bundle = Engine.AssetBundle.LoadFromFile("lobby")   -- raises when it cannot load
//   for _, name in ipairs(bundle:GetAllAssetNames()) do ... end
//   local config = bundle:LoadAsset("config.json")            -- a TextAsset, or nil
//   bundle:Unload()                                            -- one reference less
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/async_operation.h"
#include "platform/engine/lua_engine.h"
#include "platform/framework/plugin_framework.h"
#include "platform/lua/bind.h"
#include "platform/resources/asset_bundle.h"
#include "platform/resources/lua_resources.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resource_request.h"
#include "platform/resources/text_asset.h"

namespace gh {
namespace {

ResourceManager& Resources() {
  ResourceManager* resources = ResourceManager::Instance();
  if (!resources) throw std::runtime_error("no resource manager is running");
  return *resources;
}

using BundlePtr = std::shared_ptr<const AssetBundle>;

}  // namespace

void RegisterResourcesLua(lua::Binder& b) {
  PluginFramework* framework = LuaFramework(b.L());
  lua::ModuleBuilder engine = b.Module("Engine");
  engine.Class<TextAsset>("TextAsset")
      .Property("name", &TextAsset::name)
      .Property("text", &TextAsset::text)
      .Property("bytes", [](const TextAsset& t) { return Bytes(t.text.begin(), t.text.end()); });

  auto load = [framework](const std::string& path) -> std::shared_ptr<TextAsset> {
    if (!framework) return nullptr;
    std::optional<std::string> text = framework->textAssets().Load(path);
    if (!text) return nullptr;
    return std::make_shared<TextAsset>(TextAsset{path, std::move(*text)});
  };
  engine.Class<ResourceRequest, AsyncOperation>("ResourceRequest")
      .Property("asset", [](const ResourceRequest& r) { return r.asset; });
  engine.StaticClass("Resources")
      .Function("Load", load)
      .Function(
          "LoadAll",
          [framework](const std::string& folder) {
            std::vector<std::shared_ptr<TextAsset>> assets;
            if (!framework) return assets;
            for (TextAssets::Entry& e : framework->textAssets().LoadAll(folder))
              assets.push_back(std::make_shared<TextAsset>(TextAsset{e.name, std::move(e.text)}));
            return assets;
          })
      // Text assets are small files of the patch: read at once, so the
      // request is done when it returns (AddCompleted then calls at once).
      .Function("LoadAsync",
                [load](const std::string& path) {
                  auto request = std::make_shared<ResourceRequest>();
                  request->asset = load(path);
                  request->Complete();
                  return request;
                })
      // Loaded assets belong to the scripts that hold them: nothing else to free.
      .Function("UnloadAsset", [](const std::shared_ptr<TextAsset>&) {})
      .Function("UnloadUnusedAssets", [] {
        auto done = std::make_shared<AsyncOperation>();
        done->Complete();
        return done;
      });

  engine.Class<AssetBundle>("AssetBundle")
      .Function("LoadFromFile",
                [](std::string_view name) -> BundlePtr { return Resources().LoadBundle(name); })
      .Property("name", &AssetBundle::name)
      .Function("GetAllAssetNames", &AssetBundle::AssetNames)
      .Function("Contains", &AssetBundle::Contains)
      .Function(
          "LoadAsset",
          [](const AssetBundle& bundle, const std::string& asset) -> std::shared_ptr<TextAsset> {
            const std::string* content = bundle.Find(asset);
            if (!content) return nullptr;
            return std::make_shared<TextAsset>(TextAsset{asset, *content});
          })
      .Function("Unload",
                [](const AssetBundle& bundle) { return Resources().ReleaseBundle(bundle.name()); });
}

}  // namespace gh
