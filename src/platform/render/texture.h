#pragma once
// What every texture has: a size in pixels and how it is sampled (filter
// and wrap modes). Render textures and script-made Texture2Ds derive from it;
// materials name the texture they show (Material::SetTexture).
#include <string>

namespace gh {

enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };

class Texture {
 public:
  virtual ~Texture() = default;

  // What a material names to show this texture.
  virtual std::string name() const = 0;
  int width() const { return width_; }
  int height() const { return height_; }

  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapModeU = TextureWrapMode::Repeat;
  TextureWrapMode wrapModeV = TextureWrapMode::Repeat;
  int anisoLevel = 1;
  float mipMapBias = 0;

  // Reads the horizontal mode; sets both.
  TextureWrapMode wrapMode() const { return wrapModeU; }
  void SetWrapMode(TextureWrapMode mode) { wrapModeU = wrapModeV = mode; }

 protected:
  Texture(int width, int height);
  Texture(const Texture&) = default;
  Texture& operator=(const Texture&) = default;
  void SetSize(int width, int height);

 private:
  int width_, height_;
};

}  // namespace gh
