/*
 * Turns a map of paths to contents into what a patch client fetches. The contents are hashed into
 * a manifest, the manifest's JSON text is signed, and a server hands out that document along with
 * the same contents. Requests are answered through a callback while a test may be changing the
 * offer, so both sides take one mutex. A test makes an update go wrong by replacing the document
 * or one file's answer after offering a good patch.
 */
#pragma once
// Signed patches for the tests of the patch-update plug-in: a fixed test key
// (the first key of RFC 8032's Ed25519 test vectors), manifests built from
// file contents, and a loopback server that offers them.
#include <openssl/evp.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/framework/patch_crypto.h"
#include "platform/framework/patch_manifest.h"
#include "support/http_test_server.h"

namespace gh::patch::test {

inline constexpr const char* kSecretKeyHex =
    "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
inline constexpr const char* kPublicKeyHex =
    "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

// Answers the signature as hex. secretHex must decode to 32 bytes, since the decoded value is
// dereferenced right away.
inline std::string Sign(std::string_view message, const char* secretHex = kSecretKeyHex) {
  auto secret = FromHex(secretHex, 32);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, secret->data(), secret->size()),
      EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 hashes internally, so no digest is named here, and the message has to be signed in a
  // single call.
  EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
  // An Ed25519 signature is 64 bytes long, which gives 128 hex digits.
  Bytes signature(64);
  std::size_t length = signature.size();
  auto bytes = AsBytes(message);
  EVP_DigestSign(ctx.get(), signature.data(), &length, bytes.data(), bytes.size());
  return ToHex(signature);
}

using Files = std::map<std::string, std::string>;  // path -> content

inline PatchManifest ManifestOf(const std::string& version, std::int64_t build,
                                const Files& files) {
  PatchManifest m{version, build, {}};
  // The map iterates in path order, so the same files give the same list however the test wrote
  // them.
  for (const auto& [path, content] : files)
    m.files.push_back({path, content.size(), Sha256Hex(AsBytes(content))});
  return m;
}

// Signs the very text that goes into the document. Serializing the manifest a second time for
// signing could differ in a space and fail to verify.
inline std::string SignedDocument(const PatchManifest& manifest) {
  std::string text = manifest.ToJson();
  return SignedManifestDocument(text, Sign(text));
}

// Serves one patch under /patch/manifest.json and /patch/files/<path>;
// `override` may answer a path differently (tampered, short, failing).
class PatchServer {
 public:
  PatchServer() : server_([this](const gh::test::HttpRecord& r) { return Answer(r); }) {}

  // Files and document change under one lock, so no request sees a new manifest with old files.
  // Overrides are left in place; a test that offers again has to clear them itself.
  void Offer(const std::string& version, std::int64_t build, Files files) {
    std::lock_guard lock(mutex_);
    files_ = std::move(files);
    document_ = SignedDocument(ManifestOf(version, build, files_));
  }
  void SetDocument(std::string document) {
    std::lock_guard lock(mutex_);
    document_ = std::move(document);
  }
  void Override(const std::string& path, gh::test::HttpReply reply) {
    std::lock_guard lock(mutex_);
    overrides_[path] = std::move(reply);
  }
  void ClearOverrides() {
    std::lock_guard lock(mutex_);
    overrides_.clear();
  }
  std::string ManifestUrl() const { return server_.Url("/patch/manifest.json"); }
  gh::test::HttpTestServer& http() { return server_; }
  // Requests for files (not the manifest), by path.
  std::vector<std::string> FileRequests() const {
    std::vector<std::string> paths;
    for (const auto& r : server_.Requests())
      if (r.Path().rfind("/patch/files/", 0) == 0) paths.push_back(r.Path().substr(13));
    return paths;
  }

 private:
  gh::test::HttpReply Answer(const gh::test::HttpRecord& r) {
    std::lock_guard lock(mutex_);
    std::string path = r.Path();
    // The manifest is answered before overrides are looked up, so it can only be spoilt through
    // SetDocument. Overrides are keyed by the path without its prefix.
    if (path == "/patch/manifest.json") return {200, document_, "application/json"};
    if (path.rfind("/patch/files/", 0) != 0) return {404, "not found", "text/plain"};
    path = path.substr(13);
    if (auto it = overrides_.find(path); it != overrides_.end()) return it->second;
    if (auto it = files_.find(path); it != files_.end())
      return {200, it->second, "application/octet-stream"};
    return {404, "not found", "text/plain"};
  }

  mutable std::mutex mutex_;
  Files files_;
  std::string document_;
  std::map<std::string, gh::test::HttpReply> overrides_;
  // Declared last so that it is built after, and destroyed before, the mutex and data its callback
  // reads.
  gh::test::HttpTestServer server_;
};

}  // namespace gh::patch::test
