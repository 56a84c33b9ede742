/*
 * Keeps a world's shared materials and meshes by name and turns JSON field values into them. The
 * Resolve functions reach the world through the field context, then look up or add entries in its
 * RenderAssets. Find calls only look, while Get calls create and store what is missing. The maps
 * hold shared pointers, and UnloadUnused reads their use counts to tell which entries nobody else
 * holds.
 */
#include "platform/render/render_assets.h"

#include <algorithm>

#include "platform/engine/component_registry.h"
#include "platform/render/scene_singleton.h"

namespace gh {

RenderAssets& RenderAssets::Of(World& world) {
  return SceneSingletonOf<RenderAssets>(world, "RenderAssets");
}

void RenderAssets::Awake() {
  ClaimSceneSingleton(*this);
}
void RenderAssets::OnDestroy() {
  ReleaseSceneSingleton(*this);
}

MaterialPtr RenderAssets::FindMaterial(std::string_view name) const {
  auto it = materials_.find(name);
  return it == materials_.end() ? nullptr : it->second;
}

// A missing name is stored at once as a plain "Standard" material, so later calls return the same
// pointer. A description of that name resolved afterwards finds this entry and is not applied.
MaterialPtr RenderAssets::GetMaterial(std::string_view name) {
  if (MaterialPtr found = FindMaterial(name)) return found;
  auto material = std::make_shared<Material>("Standard", std::string(name));
  materials_.emplace(std::string(name), material);
  return material;
}

// The key is the name at this moment: a later SetName on the material does not move its entry. A
// material already stored under the name is replaced here, but its current holders keep the old
// one.
void RenderAssets::AddMaterial(MaterialPtr material) {
  if (!material) return;
  std::string name = material->name();
  materials_[std::move(name)] = std::move(material);
}

MeshPtr RenderAssets::FindMesh(std::string_view name) const {
  auto it = meshes_.find(name);
  return it == meshes_.end() ? nullptr : it->second;
}

MeshPtr RenderAssets::GetMesh(std::string_view name) {
  // Stored meshes come before primitives, so one added under the name "Cube" takes the place of
  // the built-in cube.
  if (MeshPtr found = FindMesh(name)) return found;
  MeshPtr mesh = Mesh::Primitive(std::string(name));
  if (!mesh) mesh = std::make_shared<Mesh>(std::string(name));
  meshes_.emplace(std::string(name), mesh);
  return mesh;
}

void RenderAssets::AddMesh(MeshPtr mesh) {
  if (!mesh) return;
  std::string name = mesh->name();
  meshes_[std::move(name)] = std::move(mesh);
}

namespace {

// Puts the key in front of a field error, so that the message tells which part of a larger
// description was wrong.
template <class T>
T Read(const Json& j, FieldContext& context, const char* key) {
  try {
    return field::Reader<T>::Read(j, context);
  } catch (const FieldError& e) {
    throw FieldError(std::string(key) + ": " + e.what());
  }
}

// Needed before items(), which would also walk an array and hand out its indices as property
// names. Returns its argument, so the check fits inside a loop header.
const Json& ExpectObject(const Json& j, const char* key) {
  if (!j.is_object())
    throw FieldError(std::string(key) + ": expected an object, got " + field::JsonTypeName(j));
  return j;
}

}  // namespace

MaterialPtr MaterialFromJson(const Json& d, FieldContext& context) {
  if (!d.is_object()) field::Expected("a material: a name or an object", d);
  static constexpr std::string_view kKnown[] = {"name",
                                                "shader",
                                                "color",
                                                "renderQueue",
                                                "mainTexture",
                                                "mainTextureOffset",
                                                "mainTextureScale",
                                                "colors",
                                                "floats",
                                                "vectors",
                                                "textures"};
  // Refusing unknown keys turns a misspelled field into an error; otherwise the material would
  // silently keep its default.
  for (const auto& [key, value] : d.items())
    if (std::find(std::begin(kKnown), std::end(kKnown), key) == std::end(kKnown))
      throw FieldError("unknown material field '" + key + "'");

  auto m = std::make_shared<Material>();
  // Each key is tested first because operator[] on a const Json must not be given a missing key.
  // Absent fields keep the Material defaults, such as queue 2000, and leave HasProperty false.
  if (d.contains("name")) m->SetName(Read<std::string>(d["name"], context, "name"));
  if (d.contains("shader")) m->SetShader(Read<std::string>(d["shader"], context, "shader"));
  if (d.contains("color")) m->SetColor(Read<Color>(d["color"], context, "color"));
  if (d.contains("renderQueue"))
    m->SetRenderQueue(Read<int>(d["renderQueue"], context, "renderQueue"));
  if (d.contains("mainTexture"))
    m->SetMainTexture(Read<std::string>(d["mainTexture"], context, "mainTexture"));
  if (d.contains("mainTextureOffset"))
    m->SetMainTextureOffset(Read<Vec2>(d["mainTextureOffset"], context, "mainTextureOffset"));
  if (d.contains("mainTextureScale"))
    m->SetMainTextureScale(Read<Vec2>(d["mainTextureScale"], context, "mainTextureScale"));
  // Runs after "color", so a "_Color" entry in this map wins over the shorthand. In the same way a
  // "_MainTex" entry in "textures" overrides the mainTexture fields, but only in the parts it
  // gives.
  if (d.contains("colors"))
    for (const auto& [key, value] : ExpectObject(d["colors"], "colors").items())
      m->SetColor(key, Read<Color>(value, context, "colors"));
  if (d.contains("floats"))
    for (const auto& [key, value] : ExpectObject(d["floats"], "floats").items())
      m->SetFloat(key, Read<float>(value, context, "floats"));
  if (d.contains("vectors"))
    for (const auto& [key, value] : ExpectObject(d["vectors"], "vectors").items())
      m->SetVector(key, Read<Vec4>(value, context, "vectors"));
  if (d.contains("textures"))
    for (const auto& [key, value] : ExpectObject(d["textures"], "textures").items()) {
      const Json& slot = ExpectObject(value, "textures");
      if (slot.contains("texture"))
        m->SetTexture(key, Read<std::string>(slot["texture"], context, "texture"));
      if (slot.contains("offset"))
        m->SetTextureOffset(key, Read<Vec2>(slot["offset"], context, "offset"));
      if (slot.contains("scale"))
        m->SetTextureScale(key, Read<Vec2>(slot["scale"], context, "scale"));
    }
  return m;
}

// Null gives no material, and a string gives the shared material of that name, created if missing.
// An object without a name yields a new material that is not stored in the assets, so each such
// description stays separate.
MaterialPtr ResolveMaterial(const Json& value, FieldContext& context) {
  if (value.is_null()) return nullptr;
  World& world = context.Resolve("").world();
  RenderAssets& assets = RenderAssets::Of(world);
  if (value.is_string()) return assets.GetMaterial(value.get<std::string>());
  MaterialPtr described = MaterialFromJson(value, context);
  if (described->name().empty()) return described;
  // The first definition wins: if two renderers describe "Lava", one red and one blue, both get
  // the red material read first. The second description is still parsed in full, so an error in it
  // is reported.
  if (MaterialPtr shared = assets.FindMaterial(described->name())) return shared;
  assets.AddMaterial(described);
  return described;
}

MeshPtr ResolveMesh(const Json& value, FieldContext& context) {
  if (value.is_null()) return nullptr;
  if (!value.is_string()) field::Expected("a mesh name", value);
  return RenderAssets::Of(context.Resolve("").world()).GetMesh(value.get<std::string>());
}

namespace {

// A use count of 1 means the map's own pointer is the last one. erase returns the next entry, so
// the loop steps forward itself only when it keeps one.
template <class Map>
int DropUnused(Map& map) {
  int count = 0;
  for (auto it = map.begin(); it != map.end();) {
    if (it->second.use_count() == 1) {
      it = map.erase(it);
      ++count;
    } else {
      ++it;
    }
  }
  return count;
}

}  // namespace

// Neither kind of asset holds a pointer to the other, so the order of the two passes does not
// matter. A dropped name can be requested again, but GetMaterial then returns a plain "Standard"
// material without the properties it had before.
int RenderAssets::UnloadUnused() { return DropUnused(materials_) + DropUnused(meshes_); }

}  // namespace gh
