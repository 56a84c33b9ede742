#pragma once
// Named templates of game objects, read from JSON assets.
//
// A template file holds one object description with a "name", or
// {"templates": [ ... ]}. An object description:
//   { "name": "Table", "tag": "Untagged", "layer": 0 | "LayerName", "active": true,
//     "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//     "components": [ {"type": "Camera", "enabled": true, "fields": { ... }} ],
//     "children": [ { ...object... }, {"template": "Ball", "name": "Ball1", "position": [...]} ] }
// A child naming a "template" is that template, with the child's name,
// transform, tag, layer and active flag applied over it.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace gh {

class TemplateLibrary {
 public:
  // Every *.json below `dir` (recursively). Throws TemplateError naming the file.
  void LoadDirectory(const std::filesystem::path& dir);
  void LoadFile(const std::filesystem::path& file);
  // Adds or replaces one template.
  void Add(std::string name, nlohmann::json description);
  // Adds the templates of a JSON text (one object or {"templates": [...]}).
  void AddFromText(std::string_view text, std::string_view sourceName = "<text>");

  const nlohmann::json* Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  std::vector<std::string> Names() const;

 private:
  void AddDocument(const nlohmann::json& document, std::string_view sourceName);
  std::map<std::string, nlohmann::json, std::less<>> templates_;
};

}  // namespace gh
