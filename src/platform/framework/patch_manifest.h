#pragma once
// The manifest of a patch: the application version it is made for, its build,
// and every file it carries with its size and SHA-256 digest. Files a patch
// does not carry come from the application's bundled patch.
//
// It travels signed, as a JSON document of two strings:
//   {"manifest": "<the manifest's JSON text>", "signature": "<128 hex digits>"}
// where the signature is Ed25519 over the exact UTF-8 bytes of the manifest
// text, so no re-encoding can change what was signed. The manifest text:
//   {"version": "1.0.0", "build": 2,
//    "files": [{"path": "lobby/main.lua", "size": 812, "sha256": "<64 hex digits>"}]}
// Paths are relative, "/"-separated, and never leave the patch folder.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/patch_version.h"

namespace gh::patch {

class PatchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PatchFile {
  std::string path;
  std::uint64_t size = 0;
  std::string sha256;  // lowercase hex
};

struct PatchManifest {
  std::string version;
  std::int64_t build = 0;
  std::vector<PatchFile> files;

  PatchVersion Version() const { return {version, build}; }
  const PatchFile* Find(std::string_view path) const;

  // The manifest text. Throws PatchError naming what is wrong.
  static PatchManifest Parse(std::string_view text);
  std::string ToJson() const;
};

// Checks the signature first and parses only what it covers. Throws
// PatchError ("bad signature", "malformed manifest: ...").
PatchManifest OpenSignedManifest(std::string_view document, std::string_view publicKeyHex);
// The signed document of a manifest text and its signature (tools, tests).
std::string SignedManifestDocument(std::string_view manifestText, std::string_view signatureHex);

// A relative "/"-separated path of non-empty parts, none "." or "..", without
// backslashes, colons or control characters, at most 1024 bytes.
bool IsSafePatchPath(std::string_view path);

}  // namespace gh::patch
