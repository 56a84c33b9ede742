#pragma once
// Registers the physics components with a component registry, so templates
// can name them: "Rigidbody", "SphereCollider", "BoxCollider", "MeshCollider".
//
//   {"type": "Rigidbody", "fields": {"mass": 1, "isKinematic": false,
//     "collisionDetectionMode": "ContinuousDynamic", "constraints": ["FreezePositionY"]}}
//   {"type": "SphereCollider", "fields": {"radius": 0.5, "isTrigger": false,
//     "material": {"dynamicFriction": 0.2, "bounciness": 0.9, "bounceCombine": "Maximum"}}}
//   {"type": "MeshCollider", "fields": {"mesh": "Plane"}}   (or {"vertices": [...], "triangles":
//   [...]})
namespace gh {

class ComponentRegistry;

void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace gh
