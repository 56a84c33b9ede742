#pragma once
// The render model's classes in module "Engine" for scripts (lua_render.cpp).
namespace gh {
namespace lua {
class Binder;
}

void RegisterRenderLua(lua::Binder& b);

}  // namespace gh
