#pragma once
// Materials: a shader name and the shader's named properties (colours,
// floats, vectors, textures with offset and scale), and the render queue.
// A material is shared by every renderer that uses it (held by shared
// pointer); a renderer's own instance is a copy made on first use
// (Renderer::material()).
//
// The main colour is the property "_Color" and the main texture "_MainTex",
// as shaders name them; color() and mainTexture() are shorthands for those.
// Textures are named assets; a viewer resolves the name.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/math/math.h"
#include "platform/render/shader.h"

namespace gh {

// Render queue values of the engine's shader passes.
namespace RenderQueue {
inline constexpr int Background = 1000;
inline constexpr int Geometry = 2000;
inline constexpr int AlphaTest = 2450;
inline constexpr int Transparent = 3000;
inline constexpr int Overlay = 4000;
}  // namespace RenderQueue

class Material {
 public:
  static constexpr const char* kMainColor = "_Color";
  static constexpr const char* kMainTexture = "_MainTex";

  explicit Material(std::string shader = "Standard", std::string name = {});
  explicit Material(const Shader& shader) : Material(shader.name()) {}
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& shader() const { return shader_; }
  void SetShader(std::string shader) { shader_ = std::move(shader); }

  // Render queue; Geometry (2000) unless set.
  int renderQueue() const { return renderQueue_; }
  void SetRenderQueue(int queue) { renderQueue_ = queue; }

  Color color() const { return GetColor(kMainColor); }
  void SetColor(const Color& color) { SetColor(kMainColor, color); }
  std::string mainTexture() const { return GetTexture(kMainTexture); }
  void SetMainTexture(std::string texture) { SetTexture(kMainTexture, std::move(texture)); }
  Vec2 mainTextureOffset() const { return GetTextureOffset(kMainTexture); }
  void SetMainTextureOffset(const Vec2& offset) { SetTextureOffset(kMainTexture, offset); }
  Vec2 mainTextureScale() const { return GetTextureScale(kMainTexture); }
  void SetMainTextureScale(const Vec2& scale) { SetTextureScale(kMainTexture, scale); }

  // Named properties. Unset colours read white, floats 0, vectors zero,
  // textures "" with offset (0, 0) and scale (1, 1).
  Color GetColor(std::string_view property) const;
  void SetColor(std::string_view property, const Color& color);
  float GetFloat(std::string_view property) const;
  void SetFloat(std::string_view property, float value);
  Vec4 GetVector(std::string_view property) const;
  void SetVector(std::string_view property, const Vec4& value);
  std::string GetTexture(std::string_view property) const;
  void SetTexture(std::string_view property, std::string texture);
  Vec2 GetTextureOffset(std::string_view property) const;
  void SetTextureOffset(std::string_view property, const Vec2& offset);
  Vec2 GetTextureScale(std::string_view property) const;
  void SetTextureScale(std::string_view property, const Vec2& scale);
  bool HasProperty(std::string_view property) const;

  struct TextureSlot {
    std::string texture;
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};
  };
  const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
  const std::map<std::string, Vec4, std::less<>>& vectors() const { return vectors_; }
  const std::map<std::string, TextureSlot, std::less<>>& textures() const { return textures_; }

 private:
  TextureSlot& Slot(std::string_view property);
  const TextureSlot* FindSlot(std::string_view property) const;

  std::string shader_;
  std::string name_;
  int renderQueue_ = RenderQueue::Geometry;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Vec4, std::less<>> vectors_;
  std::map<std::string, TextureSlot, std::less<>> textures_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace gh
