// Lua bindings of 2D bodies and colliders, module "Engine".
//
//   local rb = fish.RigidBody
//   print(rb.position.x, rb.velocity.y, rb.rotation)
//   rb.velocity = {x = 0, y = 3}
//   for _, c in ipairs(fish.FishColliders) do print(c.isTrigger, c.enabled) end
//   if box:OverlapPoint({x = 1, y = 2}) then ... end
#include "platform/physics2d/lua_physics2d.h"

#include "platform/lua/bind.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/rigidbody2d.h"

namespace gh {

// Binds accessors that already exist, so a script goes through the same setters as engine code.
// Where a getter has no partner, as with mass and attachedRigidbody, scripts can read the value
// but get no setter for it here.
void RegisterPhysics2DLua(lua::Binder& b) {
  lua::ModuleBuilder engine = b.Module("Engine");
  // The enum and the plain fields have no getter to bind, so lambdas read them. The bodyType
  // lambdas convert to and from int, so Lua sees the number of the enumerator and not its name.
  engine.Class<Rigidbody2D, Component>("Rigidbody2D")
      .Property("position", &Rigidbody2D::position, &Rigidbody2D::SetPosition)
      .Property("rotation", &Rigidbody2D::rotation, &Rigidbody2D::SetRotation)
      .Property("velocity", &Rigidbody2D::velocity, &Rigidbody2D::SetVelocity)
      .Property("angularVelocity", &Rigidbody2D::angularVelocity, &Rigidbody2D::SetAngularVelocity)
      .Property(
          "bodyType", [](Rigidbody2D& rb) { return static_cast<int>(rb.bodyType); },
          [](Rigidbody2D& rb, int type) { rb.SetBodyType(static_cast<RigidbodyType2D>(type)); })
      .Property(
          "gravityScale", [](Rigidbody2D& rb) { return rb.gravityScale; },
          &Rigidbody2D::SetGravityScale)
      .Property("mass", &Rigidbody2D::mass)
      .Property("enabled", &Component::enabled, [](Rigidbody2D& rb, bool on) { rb.SetEnabled(on); })
      .Function("IsAwake", &Rigidbody2D::IsAwake)
      .Function("WakeUp", &Rigidbody2D::WakeUp)
      .Function("AddForce", &Rigidbody2D::AddForce);
  // The abstract base is bound once with the shared members, and the four concrete classes below
  // name it as their base instead of repeating them.
  engine.Class<Collider2D, Component>("Collider2D")
      .Property("isTrigger", &Collider2D::isTrigger, &Collider2D::SetTrigger)
      .Property("offset", &Collider2D::offset, &Collider2D::SetOffset)
      .Property("enabled", &Component::enabled, [](Collider2D& c, bool on) { c.SetEnabled(on); })
      .Property("attachedRigidbody", &Collider2D::attachedRigidbody)
      .Function("OverlapPoint", &Collider2D::OverlapPoint)
      .Function("IsTouching", &Collider2D::IsTouching);
  engine.Class<BoxCollider2D, Collider2D>("BoxCollider2D")
      .Property("size", &BoxCollider2D::size, &BoxCollider2D::SetSize);
  engine.Class<CircleCollider2D, Collider2D>("CircleCollider2D")
      .Property("radius", &CircleCollider2D::radius, &CircleCollider2D::SetRadius);
  // Polygon and edge add no properties of their own: their point lists are not bound here, just
  // what they take from Collider2D.
  engine.Class<PolygonCollider2D, Collider2D>("PolygonCollider2D");
  engine.Class<EdgeCollider2D, Collider2D>("EdgeCollider2D");
}

}  // namespace gh
