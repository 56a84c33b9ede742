/*
 * Checks the encrypted preference layer from typed values down to the stored text: values are
 * written through PlayerPrefsEncrypt, read back, and compared with what the raw
 * gh::PreferenceStore and the openssl command line tool see. PlayerPrefsEncrypt is used through
 * static calls and is handed a pointer to the store, so the fixture configures it before each test
 * and resets it before the store goes away. Tests of settings and of text parsing run without a
 * store.
 */
#include "util/player_prefs_encrypt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/prefs/crypto.h"

namespace Game {
namespace {

namespace fs = std::filesystem;

// The 32 characters are the key bytes themselves, which selects AES-256, the cipher named in
// OpenSsl().
constexpr std::string_view Key = "gamehost-development-prefs-key!!";
// Unlike the key, the IV is given as Base64 and must decode to 16 bytes, one AES block. OpenSsl()
// repeats the decoded text, so the two have to change together.
constexpr std::string_view Iv = "Z2FtZWhvc3QtZGV2LWl2IQ==";  // "gamehost-dev-iv!"

std::string Hex(std::string_view bytes) {
  std::string out;
  // Two hex digits and the terminating zero.
  char buffer[3];
  // With a signed char, a byte such as 0xe4 would widen to a negative int and print as ffffffe4,
  // cut to "ff" by the buffer size.
  for (unsigned char c : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02x", c);
    out += buffer;
  }
  return out;
}

class PlayerPrefsEncryptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter separates tests within one process, the process id separates test runs going on
    // side by side.
    static std::atomic<int> counter{0};
    dir_ = fs::temp_directory_path() /
           ("gh_ppe_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    // Process ids are reused, so a folder left by an aborted run could otherwise bring old entries
    // into this test.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    store_.emplace(gh::PreferenceStore::DefaultPath(dir_));
    PlayerPrefsEncrypt::Configure(&*store_, {std::string(Key), std::string(Iv)});
  }
  void TearDown() override {
    // Must precede store_.reset(), or the static configuration would briefly point at a destroyed
    // store.
    PlayerPrefsEncrypt::Reset();
    store_.reset();
    fs::remove_all(dir_);
  }

  // Runs `openssl enc` with the development key and IV on `input`; the output.
  std::string OpenSsl(const std::string& arguments, const std::string& input) {
    fs::path in = dir_ / "openssl.in", out = dir_ / "openssl.out";
    // The temporary stream is closed at the end of this statement, so the whole input is on disk
    // before openssl opens it.
    std::ofstream(in, std::ios::binary) << input;
    // -K and -iv pass raw bytes, so no password derivation takes place. With -nopad the zero fill
    // stays visible after decryption, and input for encryption must already be a multiple of 16
    // bytes.
    std::string command = "openssl enc -aes-256-cbc -nopad -K " + Hex(Key) + " -iv " +
                          Hex("gamehost-dev-iv!") + " " + arguments + " -in " + in.string() +
                          " -out " + out.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(out, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  fs::path dir_;
  // Optional, so that a test can close the store and open it again in the middle.
  std::optional<gh::PreferenceStore> store_;
};

TEST_F(PlayerPrefsEncryptTest, TypedValuesRoundTrip) {
  EXPECT_EQ(PlayerPrefsEncrypt::GetInt("coins", 5), 5);
  PlayerPrefsEncrypt::SetInt("coins", 7);
  EXPECT_EQ(PlayerPrefsEncrypt::GetInt("coins", 5), 7);
  PlayerPrefsEncrypt::SetString("coins", "many");
  // The default 5 is for missing keys; text that is present but is no number reads as 0.
  EXPECT_EQ(PlayerPrefsEncrypt::GetInt("coins", 5), 0);

  PlayerPrefsEncrypt::SetUInt("u", std::numeric_limits<std::uint32_t>::max());
  PlayerPrefsEncrypt::SetLong("l", std::numeric_limits<std::int64_t>::min());
  PlayerPrefsEncrypt::SetULong("ul", std::numeric_limits<std::uint64_t>::max());
  PlayerPrefsEncrypt::SetFloat("f", 0.1f);
  PlayerPrefsEncrypt::SetFloat("big", 1e20f);
  PlayerPrefsEncrypt::SetBool("b", true);
  PlayerPrefsEncrypt::SetString("s", "\xe4\xbd\xa0\xe5\xa5\xbd");
  EXPECT_EQ(PlayerPrefsEncrypt::GetUInt("u", 1), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(PlayerPrefsEncrypt::GetLong("l", 1), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(PlayerPrefsEncrypt::GetULong("ul", 1), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(PlayerPrefsEncrypt::GetFloat("f", 1), 0.1f);
  EXPECT_EQ(PlayerPrefsEncrypt::GetFloat("big", 1), 1e20f);
  EXPECT_TRUE(PlayerPrefsEncrypt::GetBool("b", false));
  EXPECT_EQ(PlayerPrefsEncrypt::GetString("s", "-"), "\xe4\xbd\xa0\xe5\xa5\xbd");
  // Text forms as other clients of the store write them.
  EXPECT_EQ(PlayerPrefsEncrypt::GetString("b", "-"), "True");
  EXPECT_EQ(PlayerPrefsEncrypt::GetString("big", "-"), "1E+20");
  EXPECT_EQ(PlayerPrefsEncrypt::GetString("l", "-"), "-9223372036854775808");

  // Unset keys give their defaults; values out of a type's range read as 0.
  EXPECT_FALSE(PlayerPrefsEncrypt::GetBool("nothing", false));
  EXPECT_TRUE(PlayerPrefsEncrypt::GetBool("nothing", true));
  EXPECT_EQ(PlayerPrefsEncrypt::GetFloat("nothing", -2.5f), -2.5f);
  // 2^64 - 1 does not fit an int: the result is neither the truncated -1 nor the default 3.
  EXPECT_EQ(PlayerPrefsEncrypt::GetInt("ul", 3), 0);
  EXPECT_EQ(PlayerPrefsEncrypt::GetUInt("l", 3), 0u);
  // "many" is no boolean, so it reads as false even with a default of true.
  EXPECT_FALSE(PlayerPrefsEncrypt::GetBool("coins", true));

  // Everything survives a reopened store.
  PlayerPrefsEncrypt::Save();
  // The new store knows only what reached the file, hence the Save() before it.
  store_.emplace(gh::PreferenceStore::DefaultPath(dir_));
  PlayerPrefsEncrypt::Configure(&*store_, {std::string(Key), std::string(Iv)});
  EXPECT_EQ(PlayerPrefsEncrypt::GetULong("ul", 1), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(PlayerPrefsEncrypt::GetString("coins", ""), "many");
}

TEST_F(PlayerPrefsEncryptTest, EntriesAreStoredUnderTheDigestWithEncipheredValues) {
  PlayerPrefsEncrypt::SetInt("coins", 7);
  EXPECT_EQ(PlayerPrefsEncrypt::GetHash("coins"), gh::crypto::Md5Hex("coins"));
  EXPECT_FALSE(store_->HasKey("coins"));
  auto stored = store_->GetString(PlayerPrefsEncrypt::GetHash("coins"));
  ASSERT_TRUE(stored);
  // "7" is filled up to 16 bytes; Base64 turns each started group of 3 bytes into 4 characters, so
  // 6 groups give 24.
  EXPECT_EQ(stored->size(), 24u);  // one block of Base64
  EXPECT_NE(*stored, "7");

  EXPECT_TRUE(PlayerPrefsEncrypt::HasKey("coins"));
  // The digest covers the exact spelling, which makes keys case-sensitive.
  EXPECT_FALSE(PlayerPrefsEncrypt::HasKey("Coins"));
  PlayerPrefsEncrypt::DeleteKey("coins");
  EXPECT_FALSE(PlayerPrefsEncrypt::HasKey("coins"));
}

TEST_F(PlayerPrefsEncryptTest, EmptyTextIsStoredAsAnEmptyValue) {
  PlayerPrefsEncrypt::SetString("name", "");
  // No cipher block is written for empty text, and the entry still counts as present, so the
  // default "someone" is not used below.
  EXPECT_EQ(store_->GetString(PlayerPrefsEncrypt::GetHash("name")), "");
  EXPECT_EQ(PlayerPrefsEncrypt::GetString("name", "someone"), "");
}

TEST_F(PlayerPrefsEncryptTest, AnIndependentToolDecryptsWhatTheHostWrote) {
  // 47 bytes in UTF-8: two full blocks and 15 bytes of a third, so chaining between blocks is
  // covered and one zero byte of fill remains.
  const std::string text = "score=12345; \xe4\xbd\xa0\xe5\xa5\xbd; long enough for two blocks";
  PlayerPrefsEncrypt::SetString("k", text);
  std::string stored = *store_->GetString(PlayerPrefsEncrypt::GetHash("k"));
  std::string plain = OpenSsl("-d -base64 -A", stored);
  ASSERT_EQ(plain.size() % 16, 0u);
  EXPECT_EQ(plain.substr(0, text.size()), text);
  EXPECT_EQ(plain.find_first_not_of('\0', text.size()), std::string::npos);
}

TEST_F(PlayerPrefsEncryptTest, TheHostDecryptsWhatAnIndependentToolWrote) {
  for (std::string text : {std::string("42"), std::string(16, 'x'), std::string("True")}) {
    // The outer % 16 keeps full blocks as they are: 2 characters get 14 zeros, 16 get none, 4 get
    // 12.
    std::string padded = text + std::string((16 - text.size() % 16) % 16, '\0');
    std::string encoded = OpenSsl("-e -base64 -A", padded);
    while (!encoded.empty() && encoded.back() == '\n') encoded.pop_back();
    EXPECT_EQ(PlayerPrefsEncrypt::Decrypt(encoded), text);
    store_->SetString(PlayerPrefsEncrypt::GetHash("foreign"), encoded);
    EXPECT_EQ(PlayerPrefsEncrypt::GetString("foreign", ""), text);
  }
  // The loop leaves its last text, "True", under this key.
  EXPECT_TRUE(PlayerPrefsEncrypt::GetBool("foreign", false));
}

TEST_F(PlayerPrefsEncryptTest, ACorruptedValueIsAnErrorAndTheStoreStaysUsable) {
  PlayerPrefsEncrypt::SetInt("good", 1);
  // The first has characters outside the Base64 alphabet; the others are well-formed but carry 3
  // and 4 bytes, not a whole 16-byte block.
  for (std::string bad : {"not base64!", "QUJD", "QUJDRA=="}) {
    store_->SetString(PlayerPrefsEncrypt::GetHash("bad"), bad);
    EXPECT_THROW(PlayerPrefsEncrypt::GetString("bad", "d"), gh::crypto::CryptoError) << bad;
    EXPECT_THROW(PlayerPrefsEncrypt::GetInt("bad", 0), gh::crypto::CryptoError) << bad;
  }
  EXPECT_EQ(PlayerPrefsEncrypt::GetInt("good", 0), 1);
  PlayerPrefsEncrypt::SetInt("bad", 2);
  EXPECT_EQ(PlayerPrefsEncrypt::GetInt("bad", 0), 2);
  PlayerPrefsEncrypt::Save();
}

TEST_F(PlayerPrefsEncryptTest, DeleteAllRemovesForeignEntriesToo) {
  // Written past the encrypted layer under a plain name, to show that DeleteAll() empties the
  // whole store and not just entries named by a digest.
  store_->SetString("plain", "x");
  PlayerPrefsEncrypt::SetInt("mine", 1);
  PlayerPrefsEncrypt::DeleteAll();
  PlayerPrefsEncrypt::Save();
  EXPECT_FALSE(store_->HasKey("plain"));
  EXPECT_FALSE(PlayerPrefsEncrypt::HasKey("mine"));
}

TEST_F(PlayerPrefsEncryptTest, BadSettingsAreReportedByNameOnFirstUse) {
  struct Case {
    std::optional<std::string> key, iv;
    std::string_view setting;
  };
  // Each row has one setting at fault while the other is usable or the check stops before it, so
  // the name in the message is unambiguous. The third key has 29 bytes, which is no AES key
  // length.
  const Case cases[] = {
      {std::nullopt, std::string(Iv), "Prefs.sKEY"},
      {"short-secret-key", std::nullopt, "Prefs.sIV"},  // 16 bytes: a valid AES-128 key
      {"a-key-that-is-not-16-24-or-32", std::string(Iv), "Prefs.sKEY"},
      {std::string(Key), "not base64", "Prefs.sIV"},
      {std::string(Key), "AAAAAAAAAAA=", "Prefs.sIV"},  // 8 bytes
  };
  for (const Case& c : cases) {
    // Configure() accepts bad settings without complaint; the error waits for the first real use.
    PlayerPrefsEncrypt::Configure(&*store_, {c.key, c.iv});
    try {
      PlayerPrefsEncrypt::GetInt("x", 0);
      ADD_FAILURE() << "no error for " << c.setting;
    } catch (const gh::PrefsError& e) {
      std::string message = e.what();
      EXPECT_NE(message.find(c.setting), std::string::npos) << message;
      if (c.key) {
        EXPECT_EQ(message.find(*c.key), std::string::npos) << "the key leaked: " << message;
      }
    }
    // Save() checks the settings as well, although no value is enciphered here.
    EXPECT_THROW(PlayerPrefsEncrypt::Save(), gh::PrefsError);
  }
  PlayerPrefsEncrypt::Configure(nullptr, {std::string(Key), std::string(Iv)});
  EXPECT_THROW(PlayerPrefsEncrypt::HasKey("x"), gh::PrefsError);
}

TEST(PlayerPrefsEncryptSettings, ReadFromTheConfiguration) {
  auto config = gh::ConfigDataSet::FromText(R"({"Prefs": {"sKEY": "k", "sIV": 5}})");
  auto settings = PlayerPrefsEncrypt::SettingsFrom(config);
  EXPECT_EQ(settings.sKEY, "k");
  // The number 5 is not converted to text: a setting of the wrong type counts as unset.
  EXPECT_EQ(settings.sIV, std::nullopt);
  EXPECT_EQ(PlayerPrefsEncrypt::SettingsFrom(gh::ConfigDataSet()).sKEY, std::nullopt);
}

TEST(PlayerPrefsEncryptText, NumbersParseLikeTheirTextForms) {
  EXPECT_EQ(PlayerPrefsEncrypt::FormatFloat(0.1f), "0.1");
  EXPECT_EQ(PlayerPrefsEncrypt::FormatFloat(-2.5f), "-2.5");
  // The exponent carries a sign and at least two digits.
  EXPECT_EQ(PlayerPrefsEncrypt::FormatFloat(1e-7f), "1E-07");
  EXPECT_EQ(PlayerPrefsEncrypt::FormatFloat(std::numeric_limits<float>::infinity()), "Infinity");
  EXPECT_EQ(PlayerPrefsEncrypt::ParseFloat(" 2.5 "), 2.5f);
  EXPECT_EQ(PlayerPrefsEncrypt::ParseFloat("+1E+20"), 1e20f);
  EXPECT_EQ(PlayerPrefsEncrypt::ParseFloat("-Infinity"), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(*PlayerPrefsEncrypt::ParseFloat("NaN")));
  // "inf" is refused although "Infinity" is accepted, and 1e99 exceeds the float range, which
  // gives no value instead of infinity.
  for (std::string_view bad : {"", "abc", "inf", "1.5x", "1e99"})
    EXPECT_EQ(PlayerPrefsEncrypt::ParseFloat(bad), std::nullopt) << bad;
  EXPECT_EQ(PlayerPrefsEncrypt::ParseSigned(" +7 "), 7);
  EXPECT_EQ(PlayerPrefsEncrypt::ParseSigned("7.0"), std::nullopt);
  // Twenty nines exceed the 64-bit maximum of 9223372036854775807; the value is refused, not
  // clamped.
  EXPECT_EQ(PlayerPrefsEncrypt::ParseSigned("99999999999999999999"), std::nullopt);
  EXPECT_EQ(PlayerPrefsEncrypt::ParseUnsigned("-1"), std::nullopt);
  EXPECT_EQ(PlayerPrefsEncrypt::ParseBool(" true"), true);
  EXPECT_EQ(PlayerPrefsEncrypt::ParseBool("FALSE"), false);
  EXPECT_EQ(PlayerPrefsEncrypt::ParseBool("1"), std::nullopt);
}

}  // namespace
}  // namespace Game
