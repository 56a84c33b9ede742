// Bounded values in log lines.
#include "platform/log/log_text.h"

#include <gtest/gtest.h>

#include "platform/log/logger.h"

namespace gh {
namespace {

TEST(LogText, LongValuesKeepHeadTailAndLength) {
  EXPECT_EQ(CutForLog("short", 16), "short");
  // Exactly the limit, 4096 bytes, so nothing is cut; 4097 below is the first length that is.
  EXPECT_EQ(CutForLog(std::string(4096, 'a')), std::string(4096, 'a'));

  std::string huge = "HEAD" + std::string(10'000'000, 'x') + "TAIL";
  std::string cut = CutForLog(huge);
  EXPECT_LE(cut.size(), kLogValueLimit);
  EXPECT_EQ(cut.rfind("HEAD", 0), 0u);
  EXPECT_TRUE(cut.ends_with("TAIL"));
  // 4 + 10,000,000 + 4 = 10,000,008: the note gives the length before the cut.
  EXPECT_NE(cut.find("[... 10000008 bytes in all ...]"), std::string::npos) << cut;

  // Just over the limit: the two ends may not overlap.
  std::string over(kLogValueLimit + 1, 'y');
  cut = CutForLog(over);
  EXPECT_LE(cut.size(), kLogValueLimit);
  EXPECT_NE(cut.find("4097 bytes in all"), std::string::npos);
}

TEST(LogText, CutsBetweenCharacters) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "\xe4\xb8\xad";  // a 3-byte character
  std::string cut = CutForLog(text, 100);
  size_t note = cut.find("[...");
  ASSERT_NE(note, std::string::npos);
  // note is also the number of bytes kept in front of it, so a multiple of 3 means no character
  // was split.
  EXPECT_EQ(note % 3, 0u);                                 // whole characters before the note
  EXPECT_EQ((cut.size() - cut.find("...]") - 4) % 3, 0u);  // and after it
}

TEST(LogText, UrlsInWarningsShowNoQueryValues) {
  // A query part without "=" is hidden whole, an empty name keeps its "=", and the user
  // information and the fragment do not appear.
  struct Case {
    const char* url;
    const char* shown;
  } cases[] = {
      {"http://h:80/a/b", "http://h:80/a/b"},
      {"http://h/a?token=s3cret&id=7", "http://h/a?token=***&id=***"},
      {"https://u:pw@h/a?x=1#frag", "https://***@h/a?x=***"},
      {"http://h/?flag&=v&", "http://h/?***&=***&"},
      {"not a url?k=v", "not a url?k=***"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlForLog(c.url), c.shown) << c.url;
  std::string longUrl = "http://h/" + std::string(500'000, 'p') + "?k=" + std::string(100, 'v');
  std::string shown = UrlForLog(longUrl);
  EXPECT_LE(shown.size(), kLogValueLimit);
  EXPECT_TRUE(shown.ends_with("?k=***")) << shown.substr(shown.size() - 40);
  // Counted after masking: 9 + 500,000 + 6 for "?k=***", without the 100 bytes of the value.
  EXPECT_NE(shown.find("500015 bytes in all"), std::string::npos);
}

TEST(LogText, LoggerCutsTextArgumentsAndLines) {
  LogCapture capture;
  Logger logger("T");
  std::string huge(1'000'000, 'z');
  logger.Error("HttpRequest:{0} error: {1}", huge, "boom");
  logger.Error(huge);
  // Five values, each cut to at most 4096 bytes, can still make a line of some 20,000, so the
  // whole line has a limit too.
  logger.Warning("{0} {1} {2} {3} {4}", huge, huge, huge, huge, huge);
  auto records = capture.Records();
  ASSERT_EQ(records.size(), 3u);
  // The 64 spare bytes cover the 24 of fixed text around the cut value.
  EXPECT_LE(records[0].text.size(), kLogValueLimit + 64);
  EXPECT_TRUE(records[0].text.ends_with(" error: boom"))
      << records[0].text.substr(records[0].text.size() - 40);
  EXPECT_NE(records[0].text.find("1000000 bytes in all"), std::string::npos);
  EXPECT_LE(records[1].text.size(), kLogLineLimit);
  EXPECT_LE(records[2].text.size(), kLogLineLimit);
}

}  // namespace
}  // namespace gh
