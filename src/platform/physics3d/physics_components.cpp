/*
 * Registers Rigidbody and the sphere, box and mesh colliders under their names, with a reader for
 * each JSON field. The readers parse a value and hand it to the component's setter, so whatever
 * the setter does besides storing, such as rebuilding a shape, happens here as well. The helpers
 * above the registration cover values with more than one spelling: enums by name or number,
 * constraints alone or in a list, and meshes by reference or written inline. Parser errors for
 * unknown names are turned into FieldError.
 */
#include "platform/physics3d/physics_components.h"

#include <stdexcept>

#include "platform/engine/component_registry.h"
#include "platform/physics3d/collider.h"
#include "platform/physics3d/mesh_collider.h"
#include "platform/physics3d/rigidbody.h"
#include "platform/render/render_assets.h"

namespace gh {

namespace {

// Reads an enum from a name or an integer. An integer is cast as it stands, and only names go
// through parse. An invalid_argument from parse becomes a FieldError with the same text, so
// callers see one kind of error for a bad value.
template <class E>
E ReadNamedEnum(const Json& j, E (*parse)(std::string_view)) {
  if (j.is_number_integer()) return static_cast<E>(j.get<int>());
  if (!j.is_string()) field::Expected("a name or a number", j);
  try {
    return parse(j.get<std::string>());
  } catch (const std::invalid_argument& e) {
    throw FieldError(e.what());
  }
}

// A single name or number gives that constraint; an array combines its items with |, so an empty
// array gives None and the order of items does not matter.
RigidbodyConstraints ReadConstraints(const Json& j) {
  if (!j.is_array()) return ReadNamedEnum(j, &ParseRigidbodyConstraint);
  RigidbodyConstraints out = RigidbodyConstraints::None;
  for (const Json& item : j) out = out | ReadNamedEnum(item, &ParseRigidbodyConstraint);
  return out;
}

PhysicMaterial ReadMaterial(const Json& j, FieldContext& c) {
  if (!j.is_object()) field::Expected("a physic material object", j);
  // Starts from the defaults, not from the collider's current material, so a key left out of the
  // object goes back to its default value. The key "name" is accepted and ignored, while any other
  // unknown key is an error, which makes a misspelt field fail instead of passing unnoticed.
  PhysicMaterial m;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key == "dynamicFriction")
      m.dynamicFriction = field::Reader<float>::Read(*it, c);
    else if (key == "staticFriction")
      m.staticFriction = field::Reader<float>::Read(*it, c);
    else if (key == "bounciness")
      m.bounciness = field::Reader<float>::Read(*it, c);
    else if (key == "frictionCombine")
      m.frictionCombine = ReadNamedEnum(*it, &ParsePhysicMaterialCombine);
    else if (key == "bounceCombine")
      m.bounceCombine = ReadNamedEnum(*it, &ParsePhysicMaterialCombine);
    else if (key != "name")
      throw FieldError("unknown physic material field '" + key + "'");
  }
  return m;
}

// Anything but an object is left to ResolveMesh; an object is a mesh written inline. Both of its
// arrays may be absent, and the resulting empty mesh gives the collider an empty shape.
MeshPtr ReadMesh(const Json& j, FieldContext& c) {
  if (!j.is_object()) return ResolveMesh(j, c);
  auto mesh = std::make_shared<Mesh>(j.value("name", std::string("MeshCollider")));
  if (const auto it = j.find("vertices"); it != j.end())
    mesh->vertices = field::Reader<std::vector<Vec3>>::Read(*it, c);
  if (const auto it = j.find("triangles"); it != j.end())
    mesh->triangles = field::Reader<std::vector<int>>::Read(*it, c);
  // Checked here because MeshCollider::BuildShape would silently drop the one or two indices left
  // over.
  if (mesh->triangles.size() % 3 != 0)
    throw FieldError("\"triangles\" must hold three indices per triangle");
  // With 4 vertices the valid indices are 0 to 3. Checking now reports a bad index as a field
  // error, before BuildShape looks the vertices up.
  for (int i : mesh->triangles)
    if (i < 0 || static_cast<size_t>(i) >= mesh->vertices.size())
      throw FieldError("triangle index " + std::to_string(i) + " is out of range");
  return mesh;
}

// Adds the fields that all three collider kinds share. It is a template so that each handler
// receives the concrete collider type, and it returns the type so that the caller can chain the
// fields of its own shape after these.
template <class T>
ComponentType<T> AddColliderFields(ComponentType<T> type) {
  return type
      .Custom("isTrigger", [](T& c, const Json& j,
                              FieldContext& x) { c.SetIsTrigger(field::Reader<bool>::Read(j, x)); })
      .Custom("center", [](T& c, const Json& j,
                           FieldContext& x) { c.SetCenter(field::Reader<Vec3>::Read(j, x)); })
      .Custom("material",
              [](T& c, const Json& j, FieldContext& x) { c.SetMaterial(ReadMaterial(j, x)); });
}

}  // namespace

void RegisterPhysicsComponents(ComponentRegistry& registry) {
  registry.Register<Rigidbody>("Rigidbody")
      .Custom("mass", [](Rigidbody& r, const Json& j,
                         FieldContext& c) { r.SetMass(field::Reader<float>::Read(j, c)); })
      .Custom("drag", [](Rigidbody& r, const Json& j,
                         FieldContext& c) { r.SetDrag(field::Reader<float>::Read(j, c)); })
      .Custom("angularDrag",
              [](Rigidbody& r, const Json& j, FieldContext& c) {
                r.SetAngularDrag(field::Reader<float>::Read(j, c));
              })
      .Custom("useGravity",
              [](Rigidbody& r, const Json& j, FieldContext& c) {
                r.SetUseGravity(field::Reader<bool>::Read(j, c));
              })
      .Custom("isKinematic",
              [](Rigidbody& r, const Json& j, FieldContext& c) {
                r.SetIsKinematic(field::Reader<bool>::Read(j, c));
              })
      .Custom("collisionDetectionMode",
              [](Rigidbody& r, const Json& j, FieldContext&) {
                // This mode and the constraints below are read without the field context, since an
                // enum needs only the JSON value.
                r.SetCollisionDetectionMode(ReadNamedEnum(j, &ParseCollisionDetectionMode));
              })
      .Custom("constraints", [](Rigidbody& r, const Json& j,
                                FieldContext&) { r.SetConstraints(ReadConstraints(j)); })
      .Custom("sleepThreshold",
              [](Rigidbody& r, const Json& j, FieldContext& c) {
                r.SetSleepThreshold(field::Reader<float>::Read(j, c));
              })
      .Custom("maxAngularVelocity",
              [](Rigidbody& r, const Json& j, FieldContext& c) {
                r.SetMaxAngularVelocity(field::Reader<float>::Read(j, c));
              })
      .Custom("velocity", [](Rigidbody& r, const Json& j, FieldContext& c) {
        r.SetVelocity(field::Reader<Vec3>::Read(j, c));
      });

  // The size setters of the colliders end in ShapeChanged, which does nothing outside the world.
  // Fields read before the collider is enabled therefore cost no rebuild, while each one read
  // afterwards detaches and attaches it again.
  AddColliderFields(registry.Register<SphereCollider>("SphereCollider"))
      .Custom("radius", [](SphereCollider& s, const Json& j, FieldContext& c) {
        s.SetRadius(field::Reader<float>::Read(j, c));
      });
  AddColliderFields(registry.Register<BoxCollider>("BoxCollider"))
      .Custom("size", [](BoxCollider& b, const Json& j, FieldContext& c) {
        b.SetSize(field::Reader<Vec3>::Read(j, c));
      });
  AddColliderFields(registry.Register<MeshCollider>("MeshCollider"))
      .Custom("convex", [](MeshCollider& m, const Json& j,
                           FieldContext& c) { m.SetConvex(field::Reader<bool>::Read(j, c)); })
      .Custom("mesh", [](MeshCollider& m, const Json& j, FieldContext& c) {
        // A mesh given here takes precedence over the one of the MeshFilter, which
        // MeshCollider::OnEnable consults only while the collider has none.
        m.SetSharedMesh(ReadMesh(j, c));
      });
}

}  // namespace gh
