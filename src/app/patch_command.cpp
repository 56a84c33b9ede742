/*
 * Creates Ed25519 keys, writes signed manifests for update folders and checks such folders against
 * a public key. The constructor binds the options to members, the parser fills them, and Run then
 * carries out the one subcommand that was chosen. The helpers report failure by throwing; Run
 * turns that into one error line and exit code 2.
 */
#include "app/patch_command.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <CLI/CLI.hpp>

#include "platform/framework/patch_crypto.h"
#include "platform/framework/patch_manifest.h"

namespace Game {
namespace fs = std::filesystem;
namespace patch = gh::patch;

namespace {

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// A raw Ed25519 public key is 32 bytes, which gives the 64 hex digits that "verify" takes as
// --public-key.
std::string PublicKeyHex(EVP_PKEY* key) {
  patch::Bytes raw(32);
  std::size_t length = raw.size();
  if (EVP_PKEY_get_raw_public_key(key, raw.data(), &length) != 1 || length != raw.size())
    throw std::runtime_error("not an Ed25519 key");
  return patch::ToHex(raw);
}

PkeyPtr ReadPrivateKey(const fs::path& file) {
  std::string pem = ReadFile(file);
  // The BIO reads straight from pem without copying it, so the string must outlive it.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  // The PEM reader accepts other kinds of private key too, such as RSA, so the type is checked as
  // well.
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
    throw std::runtime_error(file.string() + " holds no Ed25519 private key (PEM)");
  return key;
}

std::string Sign(EVP_PKEY* key, std::string_view message) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  patch::Bytes signature(64);
  std::size_t length = signature.size();
  auto bytes = patch::AsBytes(message);
  // Ed25519 does its own hashing, so no digest is named, and OpenSSL offers it only through the
  // one-shot EVP_DigestSign. The 64-byte signature becomes 128 hex digits.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
      EVP_DigestSign(ctx.get(), signature.data(), &length, bytes.data(), bytes.size()) != 1)
    throw std::runtime_error("signing failed");
  return patch::ToHex(signature);
}

void KeyGen(const fs::path& file) {
  // Gives the clear message for the usual case. The "x" in the fopen mode below still refuses a
  // file that appears in between.
  if (fs::exists(file))
    throw std::runtime_error(file.string() + " exists already: it is not overwritten");
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY* raw = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
    throw std::runtime_error("key generation failed");
  PkeyPtr key(raw);
  // Only its owner may read the private key.
  mode_t old = umask(077);
  std::FILE* out = std::fopen(file.c_str(), "wx");
  // The mask belongs to the whole process, so it is put back as soon as the file exists. The mode
  // is fixed at creation: 0666 without 077 is 0600.
  umask(old);
  if (!out) throw std::runtime_error("cannot create " + file.string());
  bool written = PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // fclose stands first so that the file is closed even when writing failed, and so that an error
  // while flushing counts too.
  if (std::fclose(out) != 0 || !written) throw std::runtime_error("cannot write " + file.string());
  // Only the key goes to standard output, so it can be redirected into a file without the note
  // that follows.
  std::cout << PublicKeyHex(key.get()) << "\n";
  std::cerr << "private key written to " << file.string()
            << "; put the public key above into Patch.PublicKey\n";
}

// Lists every file under DIR/files with its size and SHA-256, then writes DIR/manifest.json.
// Everything listed must be a plain file with a path that IsSafePatchPath accepts; one exception
// stops the signing.
void SignDirectory(const fs::path& dir, const fs::path& keyFile, const std::string& version,
                   long long build) {
  if (build < 0) throw std::runtime_error("--build must be 0 or more");
  PkeyPtr key = ReadPrivateKey(keyFile);
  const fs::path files = dir / "files";
  if (!fs::is_directory(files)) throw std::runtime_error(files.string() + " is not a folder");
  patch::PatchManifest manifest{version, build, {}};
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(files)) {
    // The symlink test is needed because is_regular_file and is_directory follow links and would
    // accept one.
    if (entry.is_symlink() || (!entry.is_regular_file() && !entry.is_directory()))
      throw std::runtime_error(entry.path().string() + " is neither a file nor a folder");
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  // Directory iteration has no fixed order; sorting lists the same files in the same order each
  // time.
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) {
    // Paths are relative to "files" with forward slashes: DIR/files/ui/main.lua is listed as
    // ui/main.lua.
    std::string relative = fs::relative(path, files).generic_string();
    if (!patch::IsSafePatchPath(relative))
      throw std::runtime_error("unusable file name " + relative);
    auto digest = patch::Sha256FileHex(path);
    if (!digest) throw std::runtime_error("cannot read " + path.string());
    manifest.files.push_back({relative, fs::file_size(path), *digest});
  }
  std::string text = manifest.ToJson();
  // Done before the output is opened, because opening truncates a manifest that is already there.
  patch::PatchManifest::Parse(text);  // what the host will accept
  std::ofstream out(dir / "manifest.json", std::ios::binary | std::ios::trunc);
  // The signature covers these exact bytes, so the same string is signed and put into the
  // document; writing the JSON out anew could change it.
  out << patch::SignedManifestDocument(text, Sign(key.get(), text));
  // Flushed here because the stream's destructor would swallow a late error such as a full disk.
  if (!out.flush()) throw std::runtime_error("cannot write " + (dir / "manifest.json").string());
  std::cout << "signed patch " << manifest.Version().ToString() << ": " << manifest.files.size()
            << " files, key " << PublicKeyHex(key.get()) << "\n";
}

// The manifest is opened with the public key first; only then are its sizes and digests compared
// with the files.
void VerifyDirectory(const fs::path& dir, const std::string& publicKey) {
  auto manifest = patch::OpenSignedManifest(ReadFile(dir / "manifest.json"), publicKey);
  for (const auto& file : manifest.files) {
    auto digest = patch::Sha256FileHex(dir / "files" / file.path);
    // The order matters: a missing digest must be caught before it is dereferenced, and before
    // file_size, which throws its own error for a missing file.
    if (!digest || *digest != file.sha256 || fs::file_size(dir / "files" / file.path) != file.size)
      throw std::runtime_error(file.path + " does not match the manifest");
  }
  std::cout << "patch " << manifest.Version().ToString() << " verified: " << manifest.files.size()
            << " files\n";
}

}  // namespace

// The options write into this object's members, so it must stay in place until parsing is over.
// keyFile_ and directory_ each serve two subcommands, which cannot clash because exactly one is
// required.
PatchCommand::PatchCommand(CLI::App& cli) {
  command_ = cli.add_subcommand("patch", "make signing keys, sign and verify patch updates");
  command_->require_subcommand(1);
  keygen_ = command_->add_subcommand("keygen",
                                     "write a new Ed25519 private key and print its public key");
  keygen_->add_option("key", keyFile_, "private key file to create (PEM)")->required();
  sign_ = command_->add_subcommand("sign", "write DIR/manifest.json for the files under DIR/files");
  sign_->add_option("dir", directory_, "update folder")->required();
  sign_->add_option("--key", keyFile_, "private key (PEM)")->required();
  sign_->add_option("--version", version_, "application version the patch is for")->required();
  sign_->add_option("--build", build_, "build number of the patch")->required();
  verify_ = command_->add_subcommand("verify", "check an update folder as the host would");
  verify_->add_option("dir", directory_, "update folder")->required();
  verify_->add_option("--public-key", publicKey_, "public key (64 hex digits)")->required();
}

bool PatchCommand::parsed() const {
  return command_->parsed();
}

// Meant to be called after parsing, when one of the three conditions holds.
int PatchCommand::Run() const {
  try {
    if (keygen_->parsed()) KeyGen(keyFile_);
    if (sign_->parsed()) SignDirectory(directory_, keyFile_, version_, build_);
    if (verify_->parsed()) VerifyDirectory(directory_, publicKey_);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "gamehost: error: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace Game
