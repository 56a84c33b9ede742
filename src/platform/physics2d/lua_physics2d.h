#pragma once
namespace gh::lua {
class Binder;
}

namespace gh {

// Rigidbody2D and Collider2D in module "Engine".
void RegisterPhysics2DLua(lua::Binder& b);

}  // namespace gh
