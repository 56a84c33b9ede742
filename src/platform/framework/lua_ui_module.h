#pragma once
namespace gh::lua {
class Binder;
}

namespace gh {
// Binds the framework's UI module (windows, layers, toast) into the Lua module "UI".
void RegisterUIModuleLua(lua::Binder& b);
}  // namespace gh
