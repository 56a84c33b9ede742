#pragma once
// Registers the 2D physics components with the names and fields templates use.
namespace gh {

class ComponentRegistry;

// Rigidbody2D, BoxCollider2D, CircleCollider2D, PolygonCollider2D, EdgeCollider2D.
void RegisterPhysics2DComponents(ComponentRegistry& registry);

}  // namespace gh
