#pragma once
// Resources, asset bundles and text assets in module "Engine" for scripts
// (lua_resources.cpp).
namespace gh {
namespace lua {
class Binder;
}

void RegisterResourcesLua(lua::Binder& b);

}  // namespace gh
