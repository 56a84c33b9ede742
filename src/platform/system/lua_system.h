#pragma once
// The standard library's collections and input/output classes for scripts
// (lua_system.cpp).
namespace gh {
namespace lua {
class Binder;
}

void RegisterSystemLua(lua::Binder& b);

}  // namespace gh
