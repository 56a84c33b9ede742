// Digests, signatures, versions and manifests of patch updates.
#include <gtest/gtest.h>

#include "platform/framework/patch_fixture.h"
#include "platform/framework/patch_version.h"

namespace gh::patch {
namespace {

TEST(PatchCrypto, Ed25519AgainstTheStandardVectorAndTampering) {
  // RFC 8032, test 1: the empty message.
  const std::string signature =
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9"
      "b46bd25bf5f"
      "0595bbe24655141438e7a100b";
  EXPECT_TRUE(VerifyEd25519(test::kPublicKeyHex, {}, signature));
  // Ed25519 signing is deterministic, so the fixture's result can be compared digit for digit.
  EXPECT_EQ(test::Sign(""), signature);
  std::string flipped = signature;
  // One hex digit is swapped for another valid one, so the text still decodes and only the
  // signature check can refuse it.
  flipped[10] = flipped[10] == '0' ? '1' : '0';
  EXPECT_FALSE(VerifyEd25519(test::kPublicKeyHex, {}, flipped));
  EXPECT_FALSE(VerifyEd25519(test::kPublicKeyHex, AsBytes("x"), signature));
  EXPECT_FALSE(VerifyEd25519(test::kPublicKeyHex, {}, signature.substr(2)));  // short
  // Two letters and 62 zeros make the right length of 64, which leaves the non-hex letters as the
  // reason for refusal.
  EXPECT_FALSE(VerifyEd25519("zz" + std::string(62, '0'), {}, signature));    // not hex
  // The answer is the problem, if there is one; an empty optional means the key is usable.
  EXPECT_TRUE(CheckEd25519PublicKey("abc").has_value());
  EXPECT_FALSE(CheckEd25519PublicKey(test::kPublicKeyHex).has_value());
  EXPECT_EQ(Sha256Hex(AsBytes("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(PatchVersion, TextFormAndOrder) {
  auto v = PatchVersion::Parse("1.0.0.12");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->version, "1.0.0");
  EXPECT_EQ(v->build, 12);
  EXPECT_EQ(v->ToString(), "1.0.0.12");
  // The build is what follows the last dot. Refused are a missing or empty version, and a build
  // that is empty, not a number, negative or too large for 64 bits.
  for (const char* bad : {"", "12", ".3", "1.0.x", "1.0.-1", "1.0.", "1.0.99999999999999999999"})
    EXPECT_FALSE(PatchVersion::Parse(bad)) << bad;
  struct Case {
    const char *a, *b;
    // Parts compare as numbers, so 1.10 is above 1.9 and 2 is below 10. Missing parts count as
    // zero, which makes 1.0 equal to 1.0.0, leading zeros do not matter, and parts with letters
    // still get an order.
    int order;
  } cases[] = {{"1.0.0", "1.0.0", 0}, {"1.10", "1.9", 1}, {"1.0", "1.0.0", 0},
               {"1.0.1", "1.0", 1},   {"2", "10", -1},    {"1.0a", "1.0b", -1},
               {"01.2", "1.2", 0}};
  for (const auto& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
  EXPECT_EQ(VersionFolderName("1.0.0"), "1_0_0");
  // Dots and slashes become underscores, so a version text cannot name a folder outside the store.
  EXPECT_EQ(VersionFolderName("../x"), "___x");
}

TEST(PatchManifest, PathsThatStayInsideThePatch) {
  for (const char* good : {"main.lua", "lobby/main.lua", "a b/ü.txt", ".hidden"})
    EXPECT_TRUE(IsSafePatchPath(good)) << good;
  // Besides absolute paths and "..", this refuses ".", empty parts as in "a//b" and "a/",
  // backslashes, colons and control characters. A path must have one spelling on any platform.
  for (const char* bad :
       {"", "/etc/passwd", "../x", "a/../../x", "a/./b", "a//b", "a/", "a\\b", "c:x", "a\nb"})
    EXPECT_FALSE(IsSafePatchPath(bad)) << bad;
  // The name is harmless apart from its 1025 characters, so length alone refuses it.
  EXPECT_FALSE(IsSafePatchPath(std::string(1025, 'a')));
}

TEST(PatchManifest, SignedDocumentIsCheckedBeforeItIsRead) {
  auto manifest = test::ManifestOf("1.0.0", 2, {{"main.lua", "print(1)"}, {"data/x.json", "{}"}});
  std::string document = test::SignedDocument(manifest);
  auto opened = OpenSignedManifest(document, test::kPublicKeyHex);
  EXPECT_EQ(opened.Version(), (PatchVersion{"1.0.0", 2}));
  ASSERT_EQ(opened.files.size(), 2u);
  ASSERT_NE(opened.Find("main.lua"), nullptr);
  EXPECT_EQ(opened.Find("main.lua")->size, 8u);

  // Expects a PatchError whose message contains the reason, so a document refused for a different
  // cause fails the test too.
  auto expectRejected = [](const std::string& doc, const std::string& reason) {
    try {
      OpenSignedManifest(doc, test::kPublicKeyHex);
      ADD_FAILURE() << "accepted: " << doc;
    } catch (const PatchError& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
  };
  // One changed byte of the signed text.
  std::string text = manifest.ToJson();
  std::string changed = text;
  // The text "build": with its quotes, colon and space is nine characters, so the offset lands on
  // the digit and build 2 becomes 3. This relies on ToJson writing one space after the colon.
  changed[changed.find("\"build\": 2") + 9] = '3';
  expectRejected(SignedManifestDocument(changed, test::Sign(text)), "bad signature");
  // Signed with another key.
  const char* other = "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb";
  expectRejected(SignedManifestDocument(text, test::Sign(text, other)), "bad signature");
  expectRejected("[1]", "malformed");
  // The manifest must be a string holding JSON text, because the signature covers that exact text.
  expectRejected(R"({"manifest": 1, "signature": "00"})", "malformed");
  // Correctly signed, but what it says is unusable.
  auto signedText = [](const std::string& t) { return SignedManifestDocument(t, test::Sign(t)); };
  // The size and digest are well formed, so the path is the only thing left to refuse.
  expectRejected(
      signedText(R"({"version": "1.0.0", "build": 2, "files": [{"path": "../x", "size": 1,
      "sha256": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}]})"),
      "unsafe path");
  expectRejected(signedText(R"({"version": "1.0.0", "build": -1, "files": []})"), "build");
  expectRejected(signedText(R"({"version": "1.0.0", "build": 1, "files": [{"path": "a", "size": -1,
      "sha256": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}]})"),
                 "size");
  // "ab" is valid hex but one byte long, where a SHA-256 digest has 32.
  expectRejected(
      signedText(
          R"({"version": "1.0.0", "build": 1, "files": [{"path": "a", "size": 1, "sha256": "ab"}]})"),
      "sha256");
}

}  // namespace
}  // namespace gh::patch
