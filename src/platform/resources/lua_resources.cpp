// Lua bindings of resources, module "Engine": text resources of the patch
// (Resources.Load), asset bundles of the resource manager, text assets.
//
//   local languages = Engine.Resources.Load("languages")       -- a TextAsset, or nil
//   print(languages.name, #languages.text)
//   local bundle = Engine.AssetBundle.LoadFromFile("lobby")   -- raises when it cannot load
//   for _, name in ipairs(bundle:GetAllAssetNames()) do ... end
//   local config = bundle:LoadAsset("config.json")            -- a TextAsset, or nil
//   bundle:Unload()                                            -- one reference less
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/lua_engine.h"
#include "platform/framework/plugin_framework.h"
#include "platform/lua/bind.h"
#include "platform/resources/asset_bundle.h"
#include "platform/resources/lua_resources.h"
#include "platform/resources/resource_manager.h"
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

  engine.StaticClass("Resources")
      .Function("Load", [framework](const std::string& path) -> std::shared_ptr<TextAsset> {
        if (!framework) return nullptr;
        std::optional<std::string> text = framework->textAssets().Load(path);
        if (!text) return nullptr;
        return std::make_shared<TextAsset>(TextAsset{path, std::move(*text)});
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
