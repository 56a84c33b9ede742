#pragma once
// A self-signed certificate made at run time for the wss:// tests: one EC key,
// names and addresses in the subject alternative names, and PEM texts for the
// server and for a client's CA file.
#include <filesystem>
#include <string>
#include <vector>

namespace gh::test {

struct TestCertificate {
  std::string certificatePem;
  std::string privateKeyPem;
};

// Valid from now for a day; `dnsNames` and `ipAddresses` go into the
// subject alternative names.
TestCertificate MakeSelfSignedCertificate(const std::vector<std::string>& dnsNames,
                                          const std::vector<std::string>& ipAddresses);

// Writes `pem` to `path` and returns it.
std::filesystem::path WritePemFile(const std::filesystem::path& path, const std::string& pem);

}  // namespace gh::test
