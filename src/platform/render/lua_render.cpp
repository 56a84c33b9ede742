// Lua bindings of the render model, module "Engine": cameras and their clear
// flags, renderers (sprite and mesh), shaders, materials, mesh filters and
// meshes, textures (Texture2D made by scripts, render textures).
//
//   local cam = Engine.Camera.main
//   cam.clearFlags = Engine.CameraClearFlags.SolidColor
//   cam.backgroundColor = {r = 0, g = 0, b = 0, a = 1}
//   local p = cam:WorldToScreenPoint(ball.transform.position)   -- pixels from bottom-left, z depth
//   cam.rect = {x = 0, y = 0, width = 0.5, height = 1}          -- viewport fractions
//   local sprite = go:GetComponent("SpriteRenderer")
//   sprite.color = {r = 1, g = 1, b = 1, a = 0.5}; sprite.sortingOrder = 3
//   sprite.material:SetFloat("_Blur", 2)                        -- the renderer's own copy
//   local rt = Engine.RenderTexture.GetTemporary(512, 512); cam.targetTexture = rt
//   mat.shader = Engine.Shader.Find("Unlit/Texture")            -- one object per name
//   local tex = Engine.Texture2D.New(4, 4); tex:SetPixel(0, 0, {r = 1, g = 0, b = 0, a = 1});
//   tex:Apply()
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/lua_engine.h"
#include "platform/engine/lua_rect.h"
#include "platform/engine/world.h"
#include "platform/lua/bind.h"
#include "platform/render/camera.h"
#include "platform/render/lua_render.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_device.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderer.h"
#include "platform/render/shader.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/texture.h"
#include "platform/render/texture2d.h"

namespace gh {
namespace {

// Camera::rect keeps its size in z and w, while scripts see width and height. This and ToVec4 are
// exact inverses, so {0, 0, 0.5, 1} survives a round trip unchanged.
Rect ToRect(const Vec4& v) {
  return {v.x, v.y, v.z, v.w};
}
Vec4 ToVec4(const Rect& r) {
  return {r.x, r.y, r.width, r.height};
}

// Registers the renderer family, meshes and mesh filters. Where a property names the same member
// twice, scripts read and write the field directly; where it names a Set method, writes go through
// that method. Keep the distinction when adding properties, since a field binding would skip
// whatever the setter does.
void BindRenderers(const lua::ModuleBuilder& engine) {
  // Scripts see only the names listed, so a new enumerator in C++ has to be added here as well.
  engine.Enum<ShadowCastingMode>("ShadowCastingMode",
                                 {{"Off", ShadowCastingMode::Off},
                                  {"On", ShadowCastingMode::On},
                                  {"TwoSided", ShadowCastingMode::TwoSided},
                                  {"ShadowsOnly", ShadowCastingMode::ShadowsOnly}});
  // The shared and the per-renderer material are separate property pairs with their own accessors,
  // so a script chooses by name whether it touches the shared one. The materials list has a getter
  // only; replacing the whole list goes through sharedMaterials.
  engine.Class<Renderer, Component>("Renderer")
      .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::SetSharedMaterial)
      .Property("material", &Renderer::material, &Renderer::SetMaterial)
      .Property("sharedMaterials", &Renderer::sharedMaterials, &Renderer::SetSharedMaterials)
      .Property("materials", &Renderer::materials)
      .Property("sortingOrder", &Renderer::sortingOrder, &Renderer::sortingOrder)
      .Property("sortingLayerName", &Renderer::sortingLayerName, &Renderer::sortingLayerName)
      .Property("shadowCastingMode", &Renderer::shadowCastingMode, &Renderer::shadowCastingMode)
      .Property("receiveShadows", &Renderer::receiveShadows, &Renderer::receiveShadows)
      .Property("isVisible", &Renderer::isVisible);
  // Renderer is named as the base, so only what a sprite adds is listed; material and sortingOrder
  // come from the Renderer entry.
  engine.Class<SpriteRenderer, Renderer>("SpriteRenderer")
      .Property("sprite", &SpriteRenderer::sprite, &SpriteRenderer::sprite)
      .Property("color", &SpriteRenderer::color, &SpriteRenderer::color)
      .Property("flipX", &SpriteRenderer::flipX, &SpriteRenderer::flipX)
      .Property("flipY", &SpriteRenderer::flipY, &SpriteRenderer::flipY);
  // It adds no members of its own, but the entry gives the type its name in Lua and its place
  // under Renderer.
  engine.Class<MeshRenderer, Renderer>("MeshRenderer");
  // Scripts can rename a mesh and count its vertices, but this entry gives no access to the
  // vertices themselves. The count is converted from size_t to int for Lua.
  engine.Class<Mesh>("Mesh")
      .Property("name", &Mesh::name, [](Mesh& m, std::string name) { m.SetName(std::move(name)); })
      .Property("vertexCount", [](const Mesh& m) { return static_cast<int>(m.vertices.size()); });
  // As with materials, sharedMesh and mesh go through different accessors and are not two names
  // for one field.
  engine.Class<MeshFilter, Component>("MeshFilter")
      .Property("sharedMesh", &MeshFilter::sharedMesh, &MeshFilter::SetSharedMesh)
      .Property("mesh", &MeshFilter::mesh, &MeshFilter::SetMesh);
}

// Registers Shader and Material around one shader library. The lambdas capture the shared pointer
// by value, so the library lives as long as any of these bindings does, even after
// RegisterRenderLua has returned.
void BindShadersAndMaterials(const lua::ModuleBuilder& engine,
                             const std::shared_ptr<ShaderLibrary>& shaders) {
  // One object per name, so shaders compare with ==; any name is found (the
  // host compiles no shaders), "" gives nil.
  engine.Class<Shader>("Shader")
      .Function("Find", [shaders](std::string_view name) { return shaders->Find(name); })
      .Property("name", &Shader::name)
      .Property("isSupported", [](const Shader&) { return true; })
      .Property("maximumLOD", &Shader::maximumLOD, &Shader::maximumLOD);
  // A material holds its shader by name, not as an object. Reading the shader property looks that
  // name up in the same library that Shader.Find uses, which is what makes a comparison such as
  // mat.shader == Engine.Shader.Find("Unlit/Texture") hold; writing it passes on only the name.
  // The lambdas around the colour calls separate the form for the main colour from the one that
  // takes a property name. SetTexture likewise has two forms, and the one given a texture object
  // stores just its name, so the material does not keep that object alive.
  engine.Class<Material>("Material")
      .Constructor<std::string>()
      .Constructor<const Shader&>()
      .Constructor<const Material&>()
      .Property("name", &Material::name, &Material::SetName)
      .Property(
          "shader", [shaders](const Material& m) { return shaders->Find(m.shader()); },
          [](Material& m, const Shader& shader) { m.SetShader(shader.name()); })
      .Property("renderQueue", &Material::renderQueue, &Material::SetRenderQueue)
      .Property(
          "color", [](const Material& m) { return m.color(); },
          [](Material& m, const Color& c) { m.SetColor(c); })
      .Property("mainTexture", &Material::mainTexture, &Material::SetMainTexture)
      .Property("mainTextureOffset", &Material::mainTextureOffset, &Material::SetMainTextureOffset)
      .Property("mainTextureScale", &Material::mainTextureScale, &Material::SetMainTextureScale)
      .Function("HasProperty", &Material::HasProperty)
      .Function("GetColor", [](const Material& m, std::string_view p) { return m.GetColor(p); })
      .Function("SetColor",
                [](Material& m, std::string_view p, const Color& c) { m.SetColor(p, c); })
      .Function("GetFloat", &Material::GetFloat)
      .Function("SetFloat", &Material::SetFloat)
      .Function("GetVector", &Material::GetVector)
      .Function("SetVector", &Material::SetVector)
      .Function("GetTexture", &Material::GetTexture)
      // A texture object is shown by its name (a render texture's "RenderTexture:<id>").
      .Function(
          "SetTexture", &Material::SetTexture,
          [](Material& m, std::string_view p, const Texture& t) { m.SetTexture(p, t.name()); })
      .Function("GetTextureOffset", &Material::GetTextureOffset)
      .Function("SetTextureOffset", &Material::SetTextureOffset)
      .Function("GetTextureScale", &Material::GetTextureScale)
      .Function("SetTextureScale", &Material::SetTextureScale);
}

// Registers the texture types and their enums. The world pointer is only captured here; it is used
// when a script calls one of the render texture functions that need the device.
void BindTextures(const lua::ModuleBuilder& engine, World* w) {
  engine.Enum<FilterMode>("FilterMode", {{"Point", FilterMode::Point},
                                         {"Bilinear", FilterMode::Bilinear},
                                         {"Trilinear", FilterMode::Trilinear}});
  engine.Enum<TextureWrapMode>("TextureWrapMode", {{"Repeat", TextureWrapMode::Repeat},
                                                   {"Clamp", TextureWrapMode::Clamp},
                                                   {"Mirror", TextureWrapMode::Mirror},
                                                   {"MirrorOnce", TextureWrapMode::MirrorOnce}});
  engine.Enum<TextureFormat>("TextureFormat", {{"Alpha8", TextureFormat::Alpha8},
                                               {"RGB24", TextureFormat::RGB24},
                                               {"RGBA32", TextureFormat::RGBA32},
                                               {"ARGB32", TextureFormat::ARGB32}});
  engine.Enum<RenderTextureFormat>("RenderTextureFormat",
                                   {{"ARGB32", RenderTextureFormat::ARGB32},
                                    {"Default", RenderTextureFormat::Default},
                                    {"Depth", RenderTextureFormat::Depth}});
  // The members common to both kinds of texture. The combined wrapMode is written through
  // SetWrapMode, while wrapModeU and wrapModeV are plain fields that can be set one axis at a
  // time. The name has no setter at this level.
  engine.Class<Texture>("Texture")
      .Property("name", &Texture::name)
      .Property("width", &Texture::width)
      .Property("height", &Texture::height)
      .Property("filterMode", &Texture::filterMode, &Texture::filterMode)
      .Property("wrapMode", &Texture::wrapMode, &Texture::SetWrapMode)
      .Property("wrapModeU", &Texture::wrapModeU, &Texture::wrapModeU)
      .Property("wrapModeV", &Texture::wrapModeV, &Texture::wrapModeV)
      .Property("anisoLevel", &Texture::anisoLevel, &Texture::anisoLevel)
      .Property("mipMapBias", &Texture::mipMapBias, &Texture::mipMapBias);
  // Declares name again, this time with a setter, so a Texture2D can be renamed from Lua while a
  // render texture's name stays read-only.
  engine.Class<Texture2D, Texture>("Texture2D")
      .Constructor<int, int>()
      .Constructor<int, int, TextureFormat, bool>()
      .Property("name", &Texture2D::name, &Texture2D::SetName)
      .Property("format", &Texture2D::format)
      .Property("mipmapCount", &Texture2D::mipmapCount)
      .Property("isReadable", &Texture2D::isReadable)
      .Function("GetPixel", &Texture2D::GetPixel)
      .Function("SetPixel", &Texture2D::SetPixel)
      .Function("GetPixelBilinear", &Texture2D::GetPixelBilinear)
      .Function("GetPixels", &Texture2D::GetPixels)
      .Function("SetPixels",
                [](Texture2D& t, const std::vector<Color>& colors) { t.SetPixels(colors); })
      .Function("GetRawTextureData", &Texture2D::GetRawTextureData)
      .Function("LoadRawTextureData", &Texture2D::LoadRawTextureData)
      .Function(
          "Apply",
          [](Texture2D& t, std::optional<bool> mipmaps, std::optional<bool> noLongerReadable) {
            // Both arguments may be left out: tex:Apply() runs Apply(true, false), which updates
            // the mipmaps and keeps the pixels readable.
            t.Apply(mipmaps.value_or(true), noLongerReadable.value_or(false));
          })
      .Function("Reinitialize",
                [](Texture2D& t, int width, int height, std::optional<TextureFormat> format) {
                  // Without a format the texture keeps its present one: an Alpha8 texture resized
                  // with two arguments stays Alpha8. The call's own outcome is not passed on; the
                  // script gets true.
                  t.Reinitialize(width, height, format.value_or(t.format()));
                  return true;
                });
  // Looks the device up on each call instead of once at registration, so registering the module
  // does not need a render device to exist.
  auto device = [w]() -> RenderDevice& { return RenderDevice::Of(NeedWorld(w)); };
  // Create, Release and the temporary calls go through the world's render device rather than
  // through the texture alone. ReleaseTemporary takes the shared pointer, where Create and Release
  // take a plain reference.
  engine.Class<RenderTexture, Texture>("RenderTexture")
      .Constructor<int, int>()
      .Constructor<int, int, int>()
      .Constructor<int, int, int, RenderTextureFormat>()
      .Property("depth", &RenderTexture::depth)
      .Property("format", &RenderTexture::format)
      .Property("antiAliasing", &RenderTexture::antiAliasing, &RenderTexture::antiAliasing)
      .Function("IsCreated", &RenderTexture::created)
      .Function("Create", [device](RenderTexture& t) { device().Create(t); })
      .Function("Release", [device](RenderTexture& t) { device().Release(t); })
      .Function("GetTemporary",
                [device](int width, int height, std::optional<int> depth) {
                  // A missing depth counts as 0, so GetTemporary(512, 512) asks for the same as
                  // GetTemporary(512, 512, 0).
                  return device().GetTemporary(width, height, depth.value_or(0));
                })
      .Function("ReleaseTemporary",
                [device](const RenderTexturePtr& t) { device().ReleaseTemporary(t); });
}

}  // namespace

// Entry point of these bindings: registers the camera itself, then hands the same module builder
// to the helpers for renderers, materials and textures. The world is read once from the Lua state
// and captured as a raw pointer, so it must outlive any script that calls these functions.
void RegisterRenderLua(lua::Binder& b) {
  World* w = LuaWorld(b.L());
  // One library for the whole registration; a second one would break the rule that equal names
  // give the same shader object.
  auto shaders = std::make_shared<ShaderLibrary>();
  lua::ModuleBuilder engine = b.Module("Engine");
  engine.Enum<CameraClearFlags>("CameraClearFlags", {{"Skybox", CameraClearFlags::Skybox},
                                                     {"SolidColor", CameraClearFlags::SolidColor},
                                                     {"Depth", CameraClearFlags::Depth},
                                                     {"Nothing", CameraClearFlags::Nothing}});
  // The main property searches for the camera on each read, so a script sees a change of main
  // camera unless it keeps the old value. Reading rect returns a copy, so a script has to assign
  // the whole rect to change it. Setting targetTexture makes the camera share ownership of the
  // texture and changes the pixel measures too: a 512 by 512 target with rect {0, 0, 0.5, 1} gives
  // a pixelRect of 256 by 512 and, with no aspect set, an aspect of 0.5.
  engine.Class<Camera, Component>("Camera")
      .StaticProperty("main", [w] { return Camera::Main(NeedWorld(w)); })
      .Property("fieldOfView", &Camera::fieldOfView, &Camera::fieldOfView)
      .Property("orthographic", &Camera::orthographic, &Camera::orthographic)
      .Property("orthographicSize", &Camera::orthographicSize, &Camera::orthographicSize)
      .Property("nearClipPlane", &Camera::nearClipPlane, &Camera::nearClipPlane)
      .Property("farClipPlane", &Camera::farClipPlane, &Camera::farClipPlane)
      .Property("depth", &Camera::depth, &Camera::depth)
      .Property("cullingMask", &Camera::cullingMask, &Camera::cullingMask)
      .Property("clearFlags", &Camera::clearFlags, &Camera::clearFlags)
      .Property("backgroundColor", &Camera::backgroundColor, &Camera::backgroundColor)
      .Property(
          "rect", [](Camera& c) { return ToRect(c.rect); },
          [](Camera& c, const Rect& r) { c.rect = ToVec4(r); })
      .Property("pixelRect", [](Camera& c) { return ToRect(c.pixelRect()); })
      .Property("pixelWidth", &Camera::pixelWidth)
      .Property("pixelHeight", &Camera::pixelHeight)
      .Property("aspect", &Camera::aspect, &Camera::SetAspect)
      .Function("ResetAspect", &Camera::ResetAspect)
      .Function("ResetProjectionMatrix", &Camera::ResetProjectionMatrix)
      .Function(
          "SetReplacementShader",
          [](Camera& c, const Shader& shader, std::string tag) {
            // The camera keeps the shader's name only, so this form and the one taking a string
            // end in the same state.
            c.SetReplacementShader(shader.name(), std::move(tag));
          },
          [](Camera& c, std::string shader, std::string tag) {
            // Both strings are taken by value and moved on; an empty shader name means no
            // replacement, an empty tag means all objects.
            c.SetReplacementShader(std::move(shader), std::move(tag));
          })
      .Function("ResetReplacementShader", &Camera::ResetReplacementShader)
      .Function("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Function("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
      .Function("WorldToViewportPoint", &Camera::WorldToViewportPoint)
      .Function("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
      .Function("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
      .Function("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
      .Property("targetTexture", &Camera::targetTexture, &Camera::targetTexture);

  BindRenderers(engine);
  // Gets the library made above, which its lambdas then keep alive; this function's own pointer
  // goes away on return.
  BindShadersAndMaterials(engine, shaders);
  BindTextures(engine, w);
}

}  // namespace gh
