// TLS peers are verified: a self-signed server is refused until its
// certificate is trusted through the extra CA file setting.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/web/web_requests.h"
#include "support/http_test_server.h"
#include "support/ws_test_cert.h"

namespace gh::web_tls_test {
namespace {

using gh::test::HttpRecord;
using gh::test::HttpReply;
using namespace std::chrono_literals;

// Alternates waiting and polling for at most 10 s of real time, and returns false instead of
// failing, so the caller decides.
bool Complete(WebRequests& web, const WebRequestHandle& request) {
  auto end = std::chrono::steady_clock::now() + 10s;
  while (!request->finished() && std::chrono::steady_clock::now() < end) {
    web.Wait(10);
    web.Poll();
  }
  return request->finished();
}

TEST(WebRequestsTls, PeersAreVerifiedAndAnExtraCaFileIsTrusted) {
  // Issued for the name and for the loopback address, so the host check passes with either form in
  // the URL, and trust in the issuer is all that is tested.
  const auto cert = gh::test::MakeSelfSignedCertificate({"localhost"}, {"127.0.0.1"});
  gh::test::HttpTestServer server(
      [](const HttpRecord&) {
        return HttpReply{200, "secret", "text/plain"};
      },
      cert.certificatePem, cert.privateKeyPem);
  // rfind from position 0 is a prefix test. Over plain HTTP the checks below would say nothing
  // about certificates.
  ASSERT_EQ(server.Url().rfind("https://", 0), 0u);

  WebRequests untrusting;
  auto refused = std::make_shared<WebRequest>(WebRequest::Method::Get, server.Url("/"));
  untrusting.Start(refused);
  ASSERT_TRUE(Complete(untrusting, refused));
  EXPECT_TRUE(refused->isNetworkError());
  EXPECT_TRUE(refused->downloadedBytes().empty());
  // The refusal comes during the handshake, before any HTTP is sent, so the server never sees the
  // request.
  EXPECT_EQ(server.RequestCount(), 0u);

  const std::string caFile = ::testing::TempDir() + "web_tls_test_ca.pem";
  // A self-signed certificate is its own issuer, so the server's certificate alone serves as the
  // CA file.
  gh::test::WritePemFile(caFile, cert.certificatePem);
  WebOptions options;
  options.extraCaFile = caFile;
  // A new facility, as the options are given at construction. The server is the same, so the
  // outcome can differ only through the CA setting.
  WebRequests trusting(options);
  auto accepted = std::make_shared<WebRequest>(WebRequest::Method::Get, server.Url("/"));
  trusting.Start(accepted);
  ASSERT_TRUE(Complete(trusting, accepted));
  EXPECT_TRUE(accepted->isDone());
  EXPECT_FALSE(accepted->isNetworkError()) << accepted->error();
  EXPECT_EQ(std::string(accepted->downloadedBytes().begin(), accepted->downloadedBytes().end()),
            "secret");

  // A CA file that cannot be read fails the request instead of trusting anything.
  options.extraCaFile = ::testing::TempDir() + "no_such_ca.pem";
  // Neither construction nor Start throws for the missing file; the error arrives as the outcome
  // of the request.
  WebRequests broken(options);
  auto failed = std::make_shared<WebRequest>(WebRequest::Method::Get, server.Url("/"));
  broken.Start(failed);
  ASSERT_TRUE(Complete(broken, failed));
  EXPECT_TRUE(failed->isNetworkError());
}

}  // namespace
}  // namespace gh::web_tls_test
