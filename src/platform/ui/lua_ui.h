#pragma once
namespace gh::lua {
class Binder;
}

namespace gh::ui {
// Binds the UI toolkit into the Lua module "UI".
void RegisterUILua(lua::Binder& b);
}  // namespace gh::ui
