// The runner with its presentation options, end to end: screenshots drawn
// offscreen without any display, a numbered series, a window under a
// virtual X display, and the errors of bad options.
#include <gtest/gtest.h>

#include "platform/present/image.h"
#include "support/process.h"
#include "xvfb_server.h"

namespace gh::present {
namespace {

using gh::test::RunProcess;
using gh::test::TempDir;
using namespace std::chrono_literals;

std::string SamplePatch() {
  return std::string(GAMEHOST_SOURCE_DIR) + "/examples/patch";
}

// Runs the program with the given arguments and up to 120 seconds of time. The settings added here
// follow the caller's, and the data folder is a temporary one, so runs do not share saved state.
gh::test::ProcessResult Gamehost(std::vector<std::string> args, const TempDir& data,
                                 std::vector<std::string> env = {}) {
  args.insert(args.begin(), GAMEHOST_EXE);
  env.push_back("GAMEHOST_DATA_DIR=" + data.path().string());
  env.push_back("SAMPLE_DEMOS=billiards_demo");
  return RunProcess(args, 120s, env);
}

// Share of pixels that are not (near) black: a drawn scene, not an empty frame.
double DrawnShare(const Image& image) {
  size_t lit = 0;
  // Pixels take four values each, and the fourth is left out of the sum. A colour of (20, 20, 20)
  // adds up to 60 and counts as dark, (21, 20, 20) as drawn. An image without pixels gives no
  // number, which fails the comparisons with 0.5.
  for (size_t i = 0; i < image.pixels.size(); i += 4)
    if (image.pixels[i] + image.pixels[i + 1] + image.pixels[i + 2] > 60) ++lit;
  return static_cast<double>(lit) / (image.pixels.size() / 4);
}

TEST(PresentRun, ScreenshotIsDrawnOffscreenWithoutAnyDisplay) {
  TempDir data, out;
  const auto shot = out.path() / "table.png";
  // Both display variables are emptied, so a display of the machine running the test cannot help
  // the drawing along.
  auto r = Gamehost({"run", SamplePatch(), "--fast", "--frames", "30", "--size", "400x240",
                     "--screenshot", shot.string()},
                    data, {"DISPLAY=", "WAYLAND_DISPLAY="});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto image = LoadImageFile(shot);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 400);
  EXPECT_EQ(image->height, 240);
  EXPECT_GT(DrawnShare(*image), 0.5);  // the table fills most of the picture
}

TEST(PresentRun, ScreenshotSeriesNumbersTheFrames) {
  TempDir data, out;
  auto r = Gamehost({"run", SamplePatch(), "--fast", "--frames", "20", "--size", "160x90",
                     "--screenshot-every", "10", out.path().string()},
                    data);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
    const std::string name = entry.path().filename().string();
    // The folder is fresh and holds nothing but the program's output, so any other name or an
    // unreadable image is an error.
    EXPECT_EQ(name.rfind("frame_", 0), 0u) << name;
    auto image = LoadImageFile(entry.path());
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->width, 160);
    ++count;
  }
  // 20 frames with a picture after every 10 make two; the check leaves room for an extra one.
  EXPECT_GE(count, 2u);
}

// One wrong command line: the name labels the test case, the arguments are appended to a valid
// run, and the expected text is a part of the error output.
struct BadOption {
  const char* name;
  std::vector<std::string> args;
  const char* expected;
};

class PresentRunBadOption : public ::testing::TestWithParam<BadOption> {};

TEST_P(PresentRunBadOption, EndsWithOneLineError) {
  TempDir data;
  std::vector<std::string> args = {"run", SamplePatch(), "--fast", "--frames", "5"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  // No display is offered, which is what makes the --window case fail; the other cases do not ask
  // for one.
  auto r = Gamehost(args, data, {"DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find(GetParam().expected), std::string::npos) << r.err;
}

// The names are plain letters because GoogleTest accepts only letters, digits and underscores in
// them. "0x100" here means width 0 and height 100, not a hexadecimal number, and the unwritable
// path lies under /proc, where no folder can be created.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresentRunBadOption,
    ::testing::Values(
        BadOption{"MalformedSize", {"--size", "wide"}, "--size wants WIDTHxHEIGHT"},
        BadOption{"ZeroSize", {"--size", "0x100"}, "--size wants WIDTHxHEIGHT"},
        BadOption{"BadSeriesCount", {"--screenshot-every", "0", "x"}, "positive frame count"},
        BadOption{"WindowWithoutDisplay", {"--window"}, "cannot open a window"},
        BadOption{"UnwritableScreenshot", {"--screenshot", "/proc/gamehost/x.png"}, "screenshot"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PresentRun, WindowOpensDrawsTakesAScreenshotAndCloses) {
  // Declared before the run and kept until the test ends, so the display outlives the program that
  // draws on it.
  testing::XvfbServer display;
  if (!display.running()) GTEST_SKIP() << "Xvfb is not available";
  TempDir data, out;
  const auto shot = out.path() / "window.png";
  // Nobody clicks under Xvfb: the start-up's update prompt answers itself.
  auto r = Gamehost({"run", SamplePatch(), "--window", "--size", "480x270", "--fast", "--frames",
                     "40", "--auto-confirm", "1", "--screenshot", shot.string()},
                    data, {"DISPLAY=" + display.display(), "SDL_AUDIODRIVER=dummy"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The exit code alone would not tell which back ends were used, so the log lines are checked as
  // well.
  EXPECT_NE(r.err.find("drawing with OpenGL"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("sound through SDL_mixer (dummy)"), std::string::npos) << r.err;
  auto image = LoadImageFile(shot);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 480);
  EXPECT_GT(DrawnShare(*image), 0.5);
}

TEST(PresentRun, MuteKeepsTheRecordingBackEndInAWindow) {
  testing::XvfbServer display;
  if (!display.running()) GTEST_SKIP() << "Xvfb is not available";
  TempDir data;
  auto r = Gamehost({"run", SamplePatch(), "--window", "--mute", "--size", "160x90", "--fast",
                     "--frames", "5", "--auto-confirm", "1"},
                    data, {"DISPLAY=" + display.display(), "SDL_AUDIODRIVER=dummy"});
  // Checked first, because a run that failed early would also lack the sound line and pass the
  // next check for the wrong reason.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The window test runs with the same audio driver and does get this line, so its absence here
  // comes from --mute.
  EXPECT_EQ(r.err.find("sound through SDL_mixer"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace gh::present
