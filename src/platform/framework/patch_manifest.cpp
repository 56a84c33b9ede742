/*
 * Turns signed JSON text into a PatchManifest and back, and throws PatchError for input that
 * breaks a rule. OpenSignedManifest is the way in for received documents: it takes out the inner
 * text, has its signature checked and hands just that text to Parse. Parse checks each entry as it
 * reads it, so a manifest it returns has unique paths that passed IsSafePatchPath and digests in
 * one spelling, and the store can join those paths to its folders. ToJson and
 * SignedManifestDocument go the other way.
 */
#include "platform/framework/patch_manifest.h"

#include <set>

#include <nlohmann/json.hpp>

#include "platform/framework/patch_crypto.h"

namespace gh::patch {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxPathBytes = 1024;
constexpr std::size_t kMaxFiles = 100000;

[[noreturn]] void Malformed(const std::string& what) {
  throw PatchError("malformed manifest: " + what);
}

// The result refers into `object`, which must outlive it. Sizes ask for number_unsigned, the type
// the parser gives to integers without a minus sign, so -1, 1.5 and "812" all fail here.
const json& Member(const json& object, const char* name, json::value_t type,
                   const std::string& where) {
  auto it = object.find(name);
  if (it == object.end()) Malformed(where + "has no \"" + name + "\"");
  bool ok = type == json::value_t::number_unsigned ? it->is_number_unsigned() : it->type() == type;
  if (!ok) Malformed(where + "\"" + name + "\" has the wrong type");
  return *it;
}

}  // namespace

const PatchFile* PatchManifest::Find(std::string_view path) const {
  for (const auto& f : files)
    if (f.path == path) return &f;
  return nullptr;
}

PatchManifest PatchManifest::Parse(std::string_view text) {
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) Malformed("not a JSON object");
  PatchManifest m;
  m.version = Member(root, "version", json::value_t::string, "").get<std::string>();
  if (m.version.empty()) Malformed("empty \"version\"");
  // A missing "build" becomes a null value, which fails the integer test below, so an absent and a
  // mistyped build get the same message.
  const json& build = root.find("build") != root.end() ? root["build"] : json();
  if (!build.is_number_integer() || build.get<std::int64_t>() < 0)
    Malformed("\"build\" must be an integer >= 0");
  m.build = build.get<std::int64_t>();
  const json& files = Member(root, "files", json::value_t::array, "");
  if (files.size() > kMaxFiles) Malformed("too many files");
  std::set<std::string> seen;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string where = "file " + std::to_string(i) + " ";
    if (!files[i].is_object()) Malformed(where + "is not an object");
    PatchFile f;
    f.path = Member(files[i], "path", json::value_t::string, where).get<std::string>();
    if (!IsSafePatchPath(f.path)) Malformed(where + "has an unsafe path");
    if (!seen.insert(f.path).second) Malformed(where + "repeats " + f.path);
    f.size = Member(files[i], "size", json::value_t::number_unsigned, where).get<std::uint64_t>();
    f.sha256 = Member(files[i], "sha256", json::value_t::string, where).get<std::string>();
    auto digest = FromHex(f.sha256, 32);
    if (!digest) Malformed(where + "\"sha256\" is not 64 hex digits");
    // Encoded again from the decoded bytes, because Plan and Matches in the store compare digests
    // as plain strings.
    f.sha256 = ToHex(*digest);
    m.files.push_back(std::move(f));
  }
  return m;
}

std::string PatchManifest::ToJson() const {
  json list = json::array();
  for (const auto& f : files)
    list.push_back({{"path", f.path}, {"size", f.size}, {"sha256", f.sha256}});
  return json{{"version", version}, {"build", build}, {"files", std::move(list)}}.dump(1, '\t');
}

PatchManifest OpenSignedManifest(std::string_view document, std::string_view publicKeyHex) {
  json root = json::parse(document, nullptr, false);
  if (root.is_discarded() || !root.is_object())
    throw PatchError("malformed signed manifest: not a JSON object");
  auto text = root.find("manifest");
  auto signature = root.find("signature");
  if (text == root.end() || !text->is_string() || signature == root.end() ||
      !signature->is_string())
    throw PatchError("malformed signed manifest: \"manifest\" and \"signature\" must be strings");
  // The signature covers the decoded string: a "\n" escape in the outer document counts as one
  // newline byte here.
  const auto& manifest = text->get_ref<const std::string&>();
  if (!VerifyEd25519(publicKeyHex, AsBytes(manifest), signature->get<std::string>()))
    throw PatchError("bad signature");
  return PatchManifest::Parse(manifest);
}

std::string SignedManifestDocument(std::string_view manifestText, std::string_view signatureHex) {
  return json{{"manifest", manifestText}, {"signature", signatureHex}}.dump(1, '\t') + "\n";
}

bool IsSafePatchPath(std::string_view path) {
  if (path.empty() || path.size() > kMaxPathBytes || path.front() == '/' || path.back() == '/')
    return false;
  // As unsigned char the bytes of UTF-8 letters are 0x80 and above; as a signed char they would be
  // negative and fail the test against 0x20.
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f || c == '\\' || c == ':') return false;
  // "lobby/main.lua" is checked as "lobby", then "main.lua". "a//b" yields an empty part and
  // "a/../b" the part "..", and both are refused.
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace gh::patch
