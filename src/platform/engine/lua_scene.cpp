// Lua bindings of the scene, module "Engine": game objects, components,
// behaviours and transforms. Vectors are tables {x =, y =, z =} and
// rotations quaternion tables {x =, y =, z =, w =}, both copies: change a
// field of one and nothing moves until it is assigned back.
//
//   local go = Engine.GameObject.Instantiate("Crate", parent.transform)  -- or .New("name")
//   go.name = "crate 1"; go.tag = "Loot"; go:SetActive(false)
//   local t = go.transform
//   t.position = {x = 1, y = 2, z = 0}
//   t:Translate({x = 0, y = 1, z = 0}, Engine.Space.World)
//   t:SetParent(other.transform, false)            -- keeps the local pose
//   local fish = go:GetComponent("FishScript")     -- a bound class name, else nil
//   print(fish.gameObject.name, fish.transform.position.x)
//   Engine.GameObject.Destroy(go, 2)               -- after two seconds of game time
//
// Host behaviours (FishScript, BilliardsGame, ...) derive from Behaviour,
// Component and Object here as in C++, so they answer gameObject, transform
// and enabled. A transform is part of its game object: its userdata carries the
// object's lifetime and raises once the object is destroyed.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/lua_engine.h"
#include "platform/engine/world.h"
#include "platform/lua/bind.h"

namespace gh {
namespace {

// The bound class an object of that component shows as, for name lookups:
// its own when bound, else the engine base it is pushed as.
const lua::ClassInfo* ShownClass(lua::Context& context, const Component& c) {
  if (const lua::ClassInfo* own = context.FindClass(typeid(c)); own && own->registered) return own;
  if (dynamic_cast<const Behaviour*>(&c)) return context.FindClass(typeid(Behaviour));
  return context.FindClass(typeid(Component));
}

bool ClassAnswers(const lua::ClassInfo* c, std::string_view name) {
  for (; c; c = c->base)
    if (c->registered && (c->name == name || c->fullName == name)) return true;
  return false;
}

// go:GetComponent(name) and component:GetComponent(name): the first live
// component whose bound class (or a bound base) has that short or full
// name; "Transform" gives the transform; nil when none.
int GetComponentByName(lua_State* L) {
  GameObject* go = lua::Is<GameObject&>(L, 1) ? &lua::Check<GameObject&>(L, 1)
                                              : &lua::Check<Component&>(L, 1).gameObject();
  std::string_view name = lua::Check<std::string_view>(L, 2);
  if (name == "Transform" || name == "Engine.Transform") {
    lua::PushReference(L, go->transform());
    return 1;
  }
  lua::Context& context = lua::Context::Of(L);
  for (const auto& c : go->components()) {
    if (c->destroyed() || !ClassAnswers(ShownClass(context, *c), name)) continue;
    lua::Push(L, c.get());
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

Vec3 UpOr(const std::optional<Vec3>& up) {
  return up.value_or(math::kUp);
}
Space SpaceOr(std::optional<Space> space) {
  return space.value_or(Space::Self);
}

void BindGameObject(const lua::ModuleBuilder& engine, World* w) {
  engine.Class<GameObject, Object>("GameObject")
      .Function("New",
                [w](std::optional<std::string> name) -> GameObject& {
                  return NeedWorld(w).CreateGameObject(name.value_or("GameObject"));
                })
      .Function("Find", [w](std::string_view nameOrPath) { return NeedWorld(w).Find(nameOrPath); })
      .Function("FindWithTag", [w](std::string_view tag) { return NeedWorld(w).FindWithTag(tag); })
      .Function("Instantiate",
                [w](std::string_view templateName, Transform* parent) -> GameObject& {
                  return NeedWorld(w).Instantiate(templateName, parent);
                })
      .Function(
          "Destroy",
          [](GameObject& go, std::optional<float> delay) {
            go.world().Destroy(go, delay.value_or(0));
          },
          [](Component& c) { c.world().Destroy(c); })
      .Property("name", &GameObject::name, &GameObject::SetName)
      .Property("tag", &GameObject::tag, &GameObject::SetTag)
      .Property("layer", &GameObject::layer, &GameObject::SetLayer)
      .Property("activeSelf", &GameObject::activeSelf)
      .Property("activeInHierarchy", &GameObject::activeInHierarchy)
      .Property("transform", [](GameObject& go) -> Transform& { return go.transform(); })
      .Function("SetActive", &GameObject::SetActive)
      .Function("CompareTag", &GameObject::CompareTag)
      .Function("GetComponent", &GetComponentByName);
}

void BindComponents(const lua::ModuleBuilder& engine) {
  // The base of game objects and components, so that a parameter taking any
  // engine object (gh::Object*) accepts each of them.
  engine.Class<Object>("Object").Function(
      "GetInstanceID", [](const Object& o) { return static_cast<double>(o.InstanceId()); });
  engine.Class<Component, Object>("Component")
      .Property("gameObject", &Component::gameObject)
      .Property("transform", &Component::transform)
      .Property("enabled", &Component::enabled,
                [](Component& c, bool enabled) { c.SetEnabled(enabled); })
      .Function("GetComponent", &GetComponentByName);
  engine.Class<Behaviour, Component>("Behaviour")
      .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled);
}

void BindTransform(const lua::ModuleBuilder& engine) {
  engine.Enum<Space>("Space", {{"World", Space::World}, {"Self", Space::Self}});
  // A transform is a part of its game object (it names it with gameObject()):
  // the binding layer gives it the object's lifetime and keeps its one userdata.
  auto t = engine.Class<Transform>("Transform");
  t.Property("gameObject", &Transform::gameObject)
      .Property("position", &Transform::position, &Transform::SetPosition)
      .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
      .Property("rotation", &Transform::rotation, &Transform::SetRotation)
      .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
      .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
      .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
      .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
      .Property("lossyScale", &Transform::lossyScale)
      .Property("forward", &Transform::forward)
      .Property("up", &Transform::up)
      .Property("right", &Transform::right)
      .Property("parent", &Transform::parent,
                [](Transform& self, Transform* parent) { self.SetParent(parent); })
      .Property("childCount", &Transform::childCount)
      .Function("SetParent",
                [](Transform& self, Transform* parent, std::optional<bool> worldPositionStays) {
                  self.SetParent(parent, worldPositionStays.value_or(true));
                })
      .Function("GetChild",
                [](Transform& self, int index) -> Transform& {
                  Transform* child = self.GetChild(index);
                  if (!child) throw std::out_of_range("Transform child out of bounds");
                  return *child;
                })
      .Function("Find", &Transform::Find)
      .Function(
          "Translate",
          [](Transform& self, const Vec3& delta, std::optional<Space> space) {
            self.Translate(delta, SpaceOr(space));
          },
          [](Transform& self, float x, float y, float z, std::optional<Space> space) {
            self.Translate(Vec3(x, y, z), SpaceOr(space));
          })
      // The axis form needs its space: Rotate(v, n) is the Euler form.
      .Function(
          "Rotate",
          [](Transform& self, const Vec3& euler, std::optional<Space> space) {
            self.Rotate(euler, SpaceOr(space));
          },
          [](Transform& self, float x, float y, float z, std::optional<Space> space) {
            self.Rotate(Vec3(x, y, z), SpaceOr(space));
          },
          [](Transform& self, const Vec3& axis, float degrees, Space space) {
            self.Rotate(axis, degrees, space);
          })
      .Function(
          "LookAt",
          [](Transform& self, Transform& target, std::optional<Vec3> up) {
            self.LookAt(target.position(), UpOr(up));
          },
          [](Transform& self, const Vec3& point, std::optional<Vec3> up) {
            self.LookAt(point, UpOr(up));
          })
      .Function("TransformPoint", &Transform::TransformPoint)
      .Function("InverseTransformPoint", &Transform::InverseTransformPoint)
      .Function("TransformDirection", &Transform::TransformDirection)
      .Function("InverseTransformDirection", &Transform::InverseTransformDirection);
}

}  // namespace

void RegisterSceneLua(lua::Binder& b) {
  lua::ModuleBuilder engine = b.Module("Engine");
  BindComponents(engine);
  BindGameObject(engine, LuaWorld(b.L()));
  BindTransform(engine);
}

}  // namespace gh
