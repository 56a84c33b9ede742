/*
 * Turns JSON text into a map from template name to raw description. A directory load sorts its
 * paths and feeds each file through the text parser, whose document is then stored as one template
 * or split into the entries of a list. Only the wrapper's shape and the name are checked; other
 * fields are kept as they came. An error throws partway, so templates added before it stay in the
 * map.
 */
#include "platform/engine/template_library.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/engine/component_registry.h"

namespace gh {

void TemplateLibrary::LoadDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  // A path that is missing or not a directory loads nothing; with the error code this test does
  // not throw.
  if (!std::filesystem::is_directory(dir, ec)) return;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());  // deterministic when two files name the same template
  for (const auto& f : files) LoadFile(f);
}

void TemplateLibrary::LoadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw TemplateError("cannot read template file " + file.string());
  std::stringstream buffer;
  buffer << in.rdbuf();
  AddFromText(buffer.str(), file.string());
}

void TemplateLibrary::AddFromText(std::string_view text, std::string_view sourceName) {
  // The false turns off parse exceptions: bad text gives a discarded value, reported below with
  // its source.
  nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded())
    throw TemplateError("template file " + std::string(sourceName) + ": not valid JSON");
  AddDocument(document, sourceName);
}

void TemplateLibrary::AddDocument(const nlohmann::json& document, std::string_view sourceName) {
  auto addOne = [&](const nlohmann::json& t) {
    if (!t.is_object() || !t.contains("name") || !t["name"].is_string())
      throw TemplateError("template file " + std::string(sourceName) +
                          ": each template must be an object with a string \"name\"");
    Add(t["name"].get<std::string>(), t);
  };
  if (document.is_object() && document.contains("templates")) {
    const auto& list = document["templates"];
    if (!list.is_array())
      throw TemplateError("template file " + std::string(sourceName) + ": \"templates\" must be an array");
    for (const auto& t : list) addOne(t);
  } else {
    addOne(document);
  }
}

void TemplateLibrary::Add(std::string name, nlohmann::json description) {
  // Replaces an earlier template of that name: with a.json and b.json both naming it, b.json wins.
  templates_[std::move(name)] = std::move(description);
}

const nlohmann::json* TemplateLibrary::Find(std::string_view name) const {
  auto it = templates_.find(name);
  return it == templates_.end() ? nullptr : &it->second;
}

std::vector<std::string> TemplateLibrary::Names() const {
  std::vector<std::string> names;
  for (const auto& [n, t] : templates_) names.push_back(n);
  return names;
}

}  // namespace gh
