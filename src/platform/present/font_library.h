#pragma once
// Fonts for drawing text, found through fontconfig among the installed
// font packages. A font name (a family, or "" for sans-serif) gives a
// fallback chain: the best match for the name, then the best fonts for
// Uyghur (Arabic script) and Simplified Chinese, then the rest of
// fontconfig's sorted list; each character is drawn with the first font of
// the chain that has it. Faces are opened once per file and pixel size.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gh::present {

// One face at one pixel size, with its HarfBuzz font.
class Font {
 public:
  Font(FT_Library library, const std::string& file, int index, int pixelSize);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  bool ok() const { return face_ != nullptr; }
  FT_Face face() const { return face_; }
  hb_font_t* hb() const { return hb_; }
  bool Has(char32_t c) const { return face_ && FT_Get_Char_Index(face_, c) != 0; }
  float ascender() const;   // pixels above the baseline
  float descender() const;  // pixels below it (positive)
  float lineHeight() const { return ascender() + descender(); }
  const std::string& file() const { return file_; }

 private:
  FT_Face face_ = nullptr;
  hb_font_t* hb_ = nullptr;
  std::string file_;
};

class FontLibrary {
 public:
  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // The chain for a family name at a pixel size (never empty when any font
  // is installed).
  const std::vector<Font*>& Chain(std::string_view family, int pixelSize);
  // The first font of the chain that has `c` (the chain's first when none does).
  static Font* For(const std::vector<Font*>& chain, char32_t c);
  bool empty() const { return files_.empty(); }

 private:
  struct FaceFile {
    std::string path;
    int index;
  };
  const std::vector<FaceFile>& Files(std::string_view family);
  Font* Open(const FaceFile& file, int pixelSize);

  FT_Library library_ = nullptr;
  std::map<std::string, std::vector<FaceFile>, std::less<>> files_;  // by family
  std::map<std::string, std::unique_ptr<Font>> fonts_;               // by "path#index@size"
  std::map<std::string, std::vector<Font*>> chains_;                 // by "family@size"
};

}  // namespace gh::present
