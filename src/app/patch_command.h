#pragma once
// `gamehost patch ...`: the tools a game team uses to publish signed patches.
//
//   gamehost patch keygen KEY.pem          a new Ed25519 key pair: the private key
//                                          into KEY.pem, the public key (the
//                                          setting Patch.PublicKey) printed
//   gamehost patch sign DIR --key KEY.pem --version 1.0.0 --build 2
//                                          DIR/manifest.json for the files of DIR/files
//   gamehost patch verify DIR --public-key HEX
//                                          checks DIR as the host would
//
// The private key stays with whoever publishes patches; the host only ever
// holds the public key.
#include <string>

namespace CLI {
class App;
}

namespace Game {

class PatchCommand {
 public:
  explicit PatchCommand(CLI::App& cli);
  bool parsed() const;
  // The exit code; errors are one line on standard error.
  int Run() const;

 private:
  CLI::App* command_;
  CLI::App* keygen_;
  CLI::App* sign_;
  CLI::App* verify_;
  std::string keyFile_;
  std::string directory_;
  std::string version_;
  long long build_ = 0;
  std::string publicKey_;
};

}  // namespace Game
