#pragma once
// Text assets by name ("languages" is "languages.json"): the running
// patch's resources first, then the resources built into the program.
// Names are checked like bundle names, so none reaches outside its root.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gh {

class TextAssets {
 public:
  TextAssets() = default;
  // Searched in this order.
  explicit TextAssets(std::vector<std::filesystem::path> roots) : roots_(std::move(roots)) {}
  // The patch's "resources" folder, then the built-in one (each only if given).
  static TextAssets For(const std::filesystem::path& patchDirectory,
                        const std::filesystem::path& builtinResources);

  const std::vector<std::filesystem::path>& roots() const { return roots_; }

  // The text of `<root>/<name>` with the extension .json, .txt or .bytes, or
  // the name as written; nullopt when no root has it or the name is invalid.
  std::optional<std::string> Load(std::string_view name) const;

  struct Entry {
    std::string name;  // the folder's path, "/", the file's name without its extension
    std::string text;
  };
  // Every text asset right inside `folder` ("" for the roots themselves),
  // sorted by name, each as Load finds it (so an earlier root wins). Empty
  // when no root has the folder or the name is invalid.
  std::vector<Entry> LoadAll(std::string_view folder) const;

 private:
  std::vector<std::filesystem::path> roots_;
};

}  // namespace gh
