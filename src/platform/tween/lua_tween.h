#pragma once
// The tweening library's module "Tweening" for scripts (lua_tween.cpp).
namespace gh {
namespace lua {
class Binder;
}

void RegisterTweenLua(lua::Binder& b);

}  // namespace gh
