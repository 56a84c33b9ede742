/*
 * Turns a family name and pixel size into an ordered list of opened fonts. Chain asks Files for
 * the font files fontconfig suggests, passes each to Open, and keeps those that load; For then
 * picks a font per character. Each of the three stages caches its results in a map for the
 * library's lifetime. Chains hold plain pointers into fonts_, which owns the fonts, so entries
 * there must outlive the chains.
 */
#include "platform/present/font_library.h"

#include <fontconfig/fontconfig.h>
#include <hb-ft.h>

#include <algorithm>

namespace gh::present {

Font::Font(FT_Library library, const std::string& file, int index, int pixelSize) : file_(file) {
  if (FT_New_Face(library, file.c_str(), index, &face_) != 0) {
    face_ = nullptr;
    return;
  }
  if (FT_IS_SCALABLE(face_)) {
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(std::max(1, pixelSize)));
  } else if (face_->num_fixed_sizes > 0) {
    // A bitmap-only face cannot be scaled: its first built-in size is used, whatever pixelSize
    // asks for.
    FT_Select_Size(face_, 0);
  }
  // Comes after the size is set, because HarfBuzz takes its scale from the face. It holds its own
  // reference to the face, so the destructor gives up both.
  hb_ = hb_ft_font_create_referenced(face_);
  hb_ft_font_set_funcs(hb_);
}

Font::~Font() {
  if (hb_) hb_font_destroy(hb_);
  if (face_) FT_Done_Face(face_);
}

float Font::ascender() const {
  // FreeType metrics are in 1/64 pixel: 1216 gives 19 pixels.
  return face_ && face_->size ? face_->size->metrics.ascender / 64.0f : 0;
}

float Font::descender() const {
  return face_ && face_->size ? -face_->size->metrics.descender / 64.0f : 0;
}

FontLibrary::FontLibrary() {
  FT_Init_FreeType(&library_);
  FcInit();
}

FontLibrary::~FontLibrary() {
  // Faces must be closed before FT_Done_FreeType; left to the members' own destruction, they would
  // go after it.
  chains_.clear();
  fonts_.clear();
  if (library_) FT_Done_FreeType(library_);
}

namespace {

// fontconfig's best files for a pattern, best first.
void AddSorted(const char* pattern, std::vector<std::pair<std::string, int>>& out, size_t limit) {
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!p) return;
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcFontSet* set = FcFontSort(nullptr, p, FcTrue, nullptr, &result);
  if (set) {
    // The limit is the total size of `out`, not the number added by this call. A duplicate takes
    // no place, so the loop moves on to the next best file.
    for (int i = 0; i < set->nfont && out.size() < limit; ++i) {
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
      std::pair<std::string, int> entry{reinterpret_cast<const char*>(file), index};
      if (std::find(out.begin(), out.end(), entry) == out.end()) out.push_back(entry);
    }
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(p);
}

}  // namespace

const std::vector<FontLibrary::FaceFile>& FontLibrary::Files(std::string_view family) {
  if (auto it = files_.find(family); it != files_.end()) return it->second;
  const std::string name = family.empty() ? std::string("sans-serif") : std::string(family);
  std::vector<std::pair<std::string, int>> found;
  // The rising limits reserve places: one for the named family, one each for Uyghur and Chinese,
  // and up to five more from the family's list.
  AddSorted(name.c_str(), found, 1);
  AddSorted("sans-serif:lang=ug", found, 2);
  AddSorted("sans-serif:lang=zh-cn", found, 3);
  AddSorted(name.c_str(), found, 8);
  std::vector<FaceFile> files;
  for (auto& [path, index] : found) files.push_back({path, index});
  return files_.emplace(std::string(family), std::move(files)).first->second;
}

Font* FontLibrary::Open(const FaceFile& file, int pixelSize) {
  const std::string key =
      file.path + "#" + std::to_string(file.index) + "@" + std::to_string(pixelSize);
  auto it = fonts_.find(key);
  if (it == fonts_.end())
    it = fonts_.emplace(key, std::make_unique<Font>(library_, file.path, file.index, pixelSize))
             .first;
  // A font that failed to load stays cached too, so its file is not tried again at this size.
  return it->second->ok() ? it->second.get() : nullptr;
}

const std::vector<Font*>& FontLibrary::Chain(std::string_view family, int pixelSize) {
  // Clamped before the key is built, so sizes 0 and 1 share one chain.
  pixelSize = std::clamp(pixelSize, 1, 512);
  const std::string key = std::string(family) + "@" + std::to_string(pixelSize);
  if (auto it = chains_.find(key); it != chains_.end()) return it->second;
  std::vector<Font*> chain;
  for (const FaceFile& f : Files(family))
    if (Font* font = Open(f, pixelSize)) chain.push_back(font);
  return chains_.emplace(key, std::move(chain)).first->second;
}

Font* FontLibrary::For(const std::vector<Font*>& chain, char32_t c) {
  for (Font* f : chain)
    if (f->Has(c)) return f;
  return chain.empty() ? nullptr : chain.front();
}

}  // namespace gh::present
