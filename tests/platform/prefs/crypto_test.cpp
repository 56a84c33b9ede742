/*
 * Checks MD5, Base64 and zero-padded AES-CBC against fixed expected values, round trips and
 * malformed input that has to throw CryptoError. FromHex turns the hex text of keys and blocks
 * into bytes for the cipher test.
 */
#include "platform/prefs/crypto.h"

#include <gtest/gtest.h>

namespace gh::crypto {
namespace {

// Reads two digits per byte, so "7f" becomes 127. A leftover odd digit is dropped, and a pair that
// does not start with a hex digit makes std::stoi throw.
Bytes FromHex(std::string_view hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

TEST(Crypto, Md5HexIsLowercaseDigits) {
  EXPECT_EQ(Md5Hex(std::string_view()), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Crypto, Base64RoundTripsAndIsStrict) {
  struct Case {
    std::string_view plain, encoded;
  };
  // One, two and three input bytes cover the endings with two, one and no padding signs.
  for (auto [plain, encoded] : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="},
                                Case{"foo", "Zm9v"}, Case{"foobar", "Zm9vYmFy"}}) {
    EXPECT_EQ(Base64Encode(plain), encoded);
    Bytes decoded = Base64Decode(encoded);
    EXPECT_EQ(std::string(decoded.begin(), decoded.end()), plain);
  }
  Bytes binary{0x00, 0xff, 0xfe, 0x80, 0x00};
  EXPECT_EQ(Base64Decode(Base64Encode(binary)), binary);

  // Wrong length, data after padding, a foreign character, padding alone, whitespace and leading
  // padding are all refused, not skipped.
  for (std::string_view bad : {"Zg=", "Zg=a", "Z!==", "====", "Zm9v\n", "Zm 9v", "=Zm9"})
    EXPECT_THROW(Base64Decode(bad), CryptoError) << bad;
}

TEST(Crypto, AesCbcMatchesTheStandardVector) {
  AesCbcZeroPadding aes(FromHex("2b7e151628aed2a6abf7158809cf4f3c"),
                        FromHex("000102030405060708090a0b0c0d0e0f"));
  // Exactly one block, so no padding is added and the output can be compared whole.
  Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172a");
  Bytes cipher = aes.Encrypt(plain);
  EXPECT_EQ(cipher, FromHex("7649abac8119b246cee98e9b12e9197d"));
  EXPECT_EQ(aes.Decrypt(cipher), plain);
}

TEST(Crypto, ZeroPaddingFillsOnlyPartialBlocks) {
  Bytes key(32, 7), iv(16, 9);
  AesCbcZeroPadding aes(key, iv);
  // Full blocks get no extra one: 0, 16 and 17 bytes become 0, 16 and 32.
  EXPECT_TRUE(aes.Encrypt({}).empty());
  EXPECT_EQ(aes.Encrypt(Bytes(16, 1)).size(), 16u);
  EXPECT_EQ(aes.Encrypt(Bytes(17, 1)).size(), 32u);

  Bytes plain{'h', 'i'};
  Bytes back = aes.Decrypt(aes.Encrypt(plain));
  // Decrypt leaves the padding in place: two bytes come back as 16, and the caller has to deal
  // with the 14 zeros.
  ASSERT_EQ(back.size(), 16u);
  EXPECT_EQ(back[0], 'h');
  EXPECT_EQ(back[1], 'i');
  for (size_t i = 2; i < back.size(); ++i) EXPECT_EQ(back[i], 0);

  EXPECT_THROW(aes.Decrypt(Bytes(15, 0)), CryptoError);
  EXPECT_THROW(aes.Decrypt(Bytes(33, 0)), CryptoError);
}

TEST(Crypto, KeyLengthPicksTheAesVariant) {
  Bytes iv(16, 0), plain(16, 3);
  // Keys of 16, 24 and 32 bytes are accepted; other lengths, or an IV that is not 16 bytes, throw
  // on construction.
  Bytes c128 = AesCbcZeroPadding(Bytes(16, 1), iv).Encrypt(plain);
  Bytes c192 = AesCbcZeroPadding(Bytes(24, 1), iv).Encrypt(plain);
  Bytes c256 = AesCbcZeroPadding(Bytes(32, 1), iv).Encrypt(plain);
  EXPECT_NE(c128, c192);
  EXPECT_NE(c192, c256);
  EXPECT_THROW(AesCbcZeroPadding(Bytes(31, 1), iv), CryptoError);
  EXPECT_THROW(AesCbcZeroPadding(Bytes(32, 1), Bytes(15, 0)), CryptoError);
}

}  // namespace
}  // namespace gh::crypto
