/*
 * Connects JSON component descriptions to the 2D physics classes. One registration function names
 * each concrete component and gives each JSON field a reader. Rigid body fields are written
 * straight into public members, while collider values pass through setters. A shared template adds
 * the five fields common to the collider types, and an enum reader accepts names or numbers and
 * throws a FieldError for a value it does not know.
 */
#include "platform/physics2d/physics2d_components.h"

#include <string>

#include "platform/engine/component_registry.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/rigidbody2d.h"

namespace gh {

namespace {

// An enumeration field given by name or by number; a bad name lists the valid ones.
template <class E, size_t N>
E ReadEnum(const Json& j, const char* const (&names)[N]) {
  // The number is the index into the names, so the name table must list the enumerators in value
  // order from 0. With three names, 0 to 2 pass, while -1 and 3 throw.
  if (j.is_number_integer()) {
    int v = j.get<int>();
    if (v < 0 || v >= static_cast<int>(N))
      throw FieldError("value " + std::to_string(v) + " out of range");
    return static_cast<E>(v);
  }
  // A fractional number such as 1.0 is not an integer to the JSON library, so it is turned down
  // here too.
  if (!j.is_string()) field::Expected("a name or a number", j);
  std::string name = j.get<std::string>();
  std::string valid;
  for (size_t i = 0; i < N; ++i) {
    if (name == names[i]) return static_cast<E>(i);
    valid += (i ? ", " : "") + std::string(names[i]);
  }
  // The list of valid names is complete by now, as the loop ran to its end: "Foo" for a body type
  // gives "unknown value 'Foo' (valid: Dynamic, Kinematic, Static)".
  throw FieldError("unknown value '" + name + "' (valid: " + valid + ")");
}

// A template because each concrete collider has its own ComponentType. The values are private in
// Collider2D, so they are set through setters and not through member pointers as the rigid body's
// are.
template <class T>
void ColliderFields(ComponentType<T>& type) {
  type.Custom("isTrigger",
              [](T& c, const Json& j, FieldContext& ctx) {
                c.SetTrigger(field::Reader<bool>::Read(j, ctx));
              })
      .Custom("offset", [](T& c, const Json& j,
                           FieldContext& ctx) { c.SetOffset(field::Reader<Vec2>::Read(j, ctx)); })
      .Custom("density",
              [](T& c, const Json& j, FieldContext& ctx) {
                c.SetDensity(field::Reader<float>::Read(j, ctx));
              })
      .Custom("friction",
              [](T& c, const Json& j, FieldContext& ctx) {
                c.SetFriction(field::Reader<float>::Read(j, ctx));
              })
      .Custom("bounciness", [](T& c, const Json& j, FieldContext& ctx) {
        c.SetBounciness(field::Reader<float>::Read(j, ctx));
      });
}

}  // namespace

void RegisterPhysics2DComponents(ComponentRegistry& registry) {
  // The order of both tables is part of the format: ReadEnum casts the index found to the enum, so
  // a reordered name would silently select another mode.
  static const char* const kBodyTypes[] = {"Dynamic", "Kinematic", "Static"};
  static const char* const kDetection[] = {"Discrete", "Continuous"};
  registry.Register<Rigidbody2D>("Rigidbody2D")
      .Custom("bodyType",
              [](Rigidbody2D& rb, const Json& j, FieldContext&) {
                rb.bodyType = ReadEnum<RigidbodyType2D>(j, kBodyTypes);
              })
      .Custom("collisionDetection",
              [](Rigidbody2D& rb, const Json& j, FieldContext&) {
                rb.collisionDetection = ReadEnum<CollisionDetectionMode2D>(j, kDetection);
              })
      .Field("gravityScale", &Rigidbody2D::gravityScale)
      .Field("drag", &Rigidbody2D::drag)
      .Field("angularDrag", &Rigidbody2D::angularDrag)
      .Field("freezeRotation", &Rigidbody2D::freezeRotation)
      .Field("sleepingAllowed", &Rigidbody2D::sleepingAllowed);

  auto box = registry.Register<BoxCollider2D>("BoxCollider2D");
  ColliderFields(box);
  box.Custom("size", [](BoxCollider2D& c, const Json& j, FieldContext& ctx) {
    c.SetSize(field::Reader<Vec2>::Read(j, ctx));
  });

  auto circle = registry.Register<CircleCollider2D>("CircleCollider2D");
  ColliderFields(circle);
  circle.Custom("radius", [](CircleCollider2D& c, const Json& j, FieldContext& ctx) {
    c.SetRadius(field::Reader<float>::Read(j, ctx));
  });

  auto polygon = registry.Register<PolygonCollider2D>("PolygonCollider2D");
  ColliderFields(polygon);
  polygon.Custom("points", [](PolygonCollider2D& c, const Json& j, FieldContext& ctx) {
    c.SetPoints(field::Reader<std::vector<Vec2>>::Read(j, ctx));
  });

  auto edge = registry.Register<EdgeCollider2D>("EdgeCollider2D");
  ColliderFields(edge);
  edge.Custom("points", [](EdgeCollider2D& c, const Json& j, FieldContext& ctx) {
    c.SetPoints(field::Reader<std::vector<Vec2>>::Read(j, ctx));
  });
}

}  // namespace gh
