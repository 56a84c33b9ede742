// The start-up windows and texts through the real runner on the sample
// patch: the start view shown and hidden, the update prompt answered in the
// real confirm popup, the loading view's progress, toasts, and a language
// switch at run time that the scripts hear of, with a routine the host
// waits for.
#include <gtest/gtest.h>

#include <regex>

#include "support/process.h"

namespace {

using gh::test::RunProcess;
using gh::test::TempDir;
using namespace std::chrono_literals;

// Each of `lines` in `text`, in this order.
void ExpectInOrder(const std::string& text, std::initializer_list<const char*> lines) {
  size_t at = 0;
  for (const char* line : lines) {
    size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "'" << line << "' missing or out of order in:\n" << text;
    at = found;
  }
}

TEST(StartTexts, SamplePatchShowsItsStartUpWindowsAndSwitchesLanguage) {
  TempDir data;  // a first run: the sample update is offered and installed
  auto r = RunProcess(
      {GAMEHOST_EXE, "run", std::string(GAMEHOST_SOURCE_DIR) + "/examples/patch", "--fast"}, 120s,
      {"GAMEHOST_DATA_DIR=" + data.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  // The start view: hidden only once asked to and MinViewSeconds (2) after its show.
  ExpectInOrder(r.err, {"start view shown", "start view: hide asked for", "start view hidden"});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.err, m, std::regex(R"(start view hidden after ([0-9.]+) s)")));
  EXPECT_GE(std::stod(m[1]), 2.0 - 1e-6);

  // The update prompt in the real confirm popup, answered by itself without a window, then
  // its progress.
  const char* pressed = "confirm: no answer after 2 s, confirm pressed: 需要下载414B资源，是否继续";
  ExpectInOrder(
      r.err, {"prompts press their confirm button after 2 s without an answer (no window)", pressed,
              "patch 1.0.0.2 installed"});
  // (How many progress steps the download reports depends on the machine's load.)
  ExpectInOrder(r.err, {pressed, "loading: progress ", "loading: progress 100%"});
  ExpectInOrder(r.err, {"toast: see you", "loading: progress 25%", "loading: progress 50%",
                        "loading: progress 100%", "toast: 欢迎"});

  // The scripts learn the language before main(), and each change after the dictionary.
  ExpectInOrder(
      r.out,
      {"sample patch: SetCurrentLanguage(40)", "sample patch: main()",
       "ui demo: confirm popup answered: confirm 1, cancel 1",
       "sample patch: SetCurrentLanguage(65)",
       "language demo: 65, the dictionary says خۇش كەلدىڭىز, the stage still shows 欢迎",
       "sample patch: OnLanguageChanged()",
       "language demo: Uyghur (uy, right to left true) shows خۇش كەلدىڭىز, its source 欢迎",
       "sample patch: SetCurrentLanguage(40)",
       "language demo: back to Chinese, the stage shows 欢迎", "sample patch: all demos done"});
  // The host waits for the routine OnLanguageChanged returned.
  ExpectInOrder(r.err, {"language change waits for the scripts' routine",
                        "language demo: the routine the host waits for ends",
                        "the scripts' language change routine has ended"});
  for (const char* report : {"[error]", "AddressSanitizer", "runtime error:"})
    EXPECT_EQ(r.err.find(report), std::string::npos) << report << " in:\n" << r.err;
}

TEST(StartTexts, AutoConfirmOptionSetsHowLongPromptsWait) {
  TempDir data;
  auto r =
      RunProcess({GAMEHOST_EXE, "run", std::string(GAMEHOST_SOURCE_DIR) + "/examples/patch",
                  "--fast", "--auto-confirm", "0.5"},
                 120s, {"GAMEHOST_DATA_DIR=" + data.path().string(), "SAMPLE_DEMOS=events_demo"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  ExpectInOrder(r.err,
                {"prompts press their confirm button after 0.5 s without an answer\n",
                 "confirm: no answer after 0.5 s, confirm pressed", "patch 1.0.0.2 installed"});
}

}  // namespace
