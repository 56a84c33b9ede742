/*
 * Loads a JSON object into root_ and answers lookups in it by entry and field name. FromFile reads
 * the whole file and hands the text to FromText, which parses it and passes the result to the
 * constructor. Find reports a missing entry as null; Get and RequireString build on it and throw
 * ConfigError instead.
 */
#include "platform/framework/config_data_set.h"

#include <fstream>
#include <sstream>

namespace gh {

ConfigDataSet::ConfigDataSet(nlohmann::json root) : root_(std::move(root)) {
  if (!root_.is_object()) throw ConfigError("configuration must be a JSON object");
}

ConfigDataSet ConfigDataSet::FromFile(const std::filesystem::path& file) {
  // Binary mode keeps the bytes as they are, with no newline translation.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ConfigError("cannot read configuration file " + file.string());
  std::stringstream buffer;
  buffer << in.rdbuf();
  return FromText(buffer.str(), file.string());
}

ConfigDataSet ConfigDataSet::FromText(std::string_view text, std::string_view sourceName) {
  // With exceptions off, bad JSON comes back as a discarded value, which lets the error name the
  // source.
  nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded()) throw ConfigError("configuration " + std::string(sourceName) + " is not valid JSON");
  // The constructor checks this too, but its message can't name the source.
  if (!root.is_object()) throw ConfigError("configuration " + std::string(sourceName) + " must be a JSON object");
  return ConfigDataSet(std::move(root));
}

ConfigDataSet ConfigDataSet::Defaults() {
  // Development values only: a back end on loopback, the development
  // preference cipher settings and the development patch-signing public key.
  // Real builds ship their own configuration.
  return ConfigDataSet(nlohmann::json{
      {"Language",
       {{"DefaultLanguage", 40},
        {"Languages", nlohmann::json::array({{{"Language", 40}, {"Flag", "zh"}}, {{"Language", 65}, {"Flag", "uy"}}})}}},
      {"Patch",
       {{"ContinueIfUpdateFail", true},
        {"PublicKey", "3fd5a3881078c5b1da59eec4901ef66949b3f94fc38a55e019654df96a7ead1f"}}},
      {"Game", {{"WebServerUrl", "embedded"}}},  // the runner starts a local back end
      {"Channel", {{"Id", 1}}},
      {"Payment", {{"JavaClass", "com.corvane.paywebview.PayWebView"}}},
      {"Prefs", {{"sKEY", "gamehost-development-prefs-key!!"}, {"sIV", "Z2FtZWhvc3QtZGV2LWl2IQ=="}}},
      {"UI", {{"BundlePrefix", "ui/"}}},
  });
}

// The pointer leads into root_, so it must not outlive this object, and a Set of the same entry
// changes what it shows.
const nlohmann::json* ConfigDataSet::Find(std::string_view entry) const {
  auto it = root_.find(std::string(entry));
  return it == root_.end() ? nullptr : &*it;
}

const nlohmann::json& ConfigDataSet::Get(std::string_view entry) const {
  const nlohmann::json* e = Find(entry);
  if (!e) throw ConfigError("configuration entry \"" + std::string(entry) + "\" is missing");
  return *e;
}

std::string ConfigDataSet::RequireString(std::string_view entry, std::string_view field) const {
  const nlohmann::json* e = Find(entry);
  std::string name = std::string(entry) + "." + std::string(field);
  // An entry that is not an object, such as "Game": 5, is reported as missing, like an absent one.
  if (!e || !e->is_object()) throw ConfigError("configuration setting " + name + " is missing");
  auto it = e->find(std::string(field));
  if (it == e->end()) throw ConfigError("configuration setting " + name + " is missing");
  if (!it->is_string()) throw ConfigError("configuration setting " + name + " must be a string");
  return it->get<std::string>();
}

}  // namespace gh
