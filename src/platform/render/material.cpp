/*
 * Stores a material's properties in four maps keyed by name, one per kind of value, and answers a
 * read of an unset name with a default. Reads add no entry; writes add the name or overwrite its
 * value. The maps are independent, so one name can hold a colour and a float at once. Texture
 * name, offset and scale share one slot, which is why they go through Slot and FindSlot rather
 * than Store and Lookup.
 */
#include "platform/render/material.h"

namespace gh {

Material::Material(std::string shader, std::string name)
    : shader_(std::move(shader)), name_(std::move(name)) {}

namespace {
// T comes from the fallback argument, so the caller's default also fixes the return type; the
// result is a copy, not a reference into the map.
template <class Map, class T>
T Lookup(const Map& map, std::string_view key, T fallback) {
  auto it = map.find(key);
  return it == map.end() ? fallback : it->second;
}
template <class Map, class T>
void Store(Map& map, std::string_view key, T value) {
  auto it = map.find(key);
  if (it == map.end())
    map.emplace(std::string(key), std::move(value));
  else
    it->second = std::move(value);
}
}  // namespace

Color Material::GetColor(std::string_view property) const {
  return Lookup(colors_, property, Color{});
}
void Material::SetColor(std::string_view property, const Color& color) {
  Store(colors_, property, color);
}
float Material::GetFloat(std::string_view property) const {
  return Lookup(floats_, property, 0.0f);
}
void Material::SetFloat(std::string_view property, float value) {
  Store(floats_, property, value);
}
Vec4 Material::GetVector(std::string_view property) const {
  return Lookup(vectors_, property, Vec4(0));
}
void Material::SetVector(std::string_view property, const Vec4& value) {
  Store(vectors_, property, value);
}

Material::TextureSlot& Material::Slot(std::string_view property) {
  auto it = textures_.find(property);
  // Setting one part of a new slot leaves the other parts at their defaults: after only an offset
  // is set, the texture reads "" and the scale (1, 1).
  if (it == textures_.end()) it = textures_.emplace(std::string(property), TextureSlot{}).first;
  return it->second;
}
const Material::TextureSlot* Material::FindSlot(std::string_view property) const {
  auto it = textures_.find(property);
  return it == textures_.end() ? nullptr : &it->second;
}

std::string Material::GetTexture(std::string_view property) const {
  const TextureSlot* slot = FindSlot(property);
  return slot ? slot->texture : std::string();
}
void Material::SetTexture(std::string_view property, std::string texture) {
  Slot(property).texture = std::move(texture);
}
Vec2 Material::GetTextureOffset(std::string_view property) const {
  const TextureSlot* slot = FindSlot(property);
  return slot ? slot->offset : Vec2(0, 0);
}
void Material::SetTextureOffset(std::string_view property, const Vec2& offset) {
  Slot(property).offset = offset;
}
Vec2 Material::GetTextureScale(std::string_view property) const {
  const TextureSlot* slot = FindSlot(property);
  // This fallback has to match the initialiser in TextureSlot, or the scale would change as soon
  // as a texture alone is set.
  return slot ? slot->scale : Vec2(1, 1);
}
void Material::SetTextureScale(std::string_view property, const Vec2& scale) {
  Slot(property).scale = scale;
}

// Tells a stored default from an unset name: after SetFloat(name, 0) this is true, though GetFloat
// returned 0 before as well.
bool Material::HasProperty(std::string_view property) const {
  return colors_.contains(property) || floats_.contains(property) || vectors_.contains(property) ||
         textures_.contains(property);
}

}  // namespace gh
