// Every function and writable field of the generated API reference, called
// by the real runner with extreme values of its declared type
// (tests/app/api_sweep/main.lua): each call must end in a Lua error or a
// clean result, with the frame loop going on and, in the instrumented build,
// no sanitizer report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using gh::test::RunProcess;
using gh::test::TempDir;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ApiSweep, EveryBindingTakesExtremeValuesWithALuaErrorOrACleanResult) {
  const fs::path source(GAMEHOST_SOURCE_DIR);
  TempDir patch, data;
  const auto recursive = fs::copy_options::recursive;
  fs::copy(source / "tests" / "app" / "api_sweep", patch.path(), recursive);
  // The sample's templates and packages: farms, fish, billiards, windows.
  fs::copy(source / "examples" / "patch" / "templates", patch.path() / "templates", recursive);
  fs::copy(source / "examples" / "patch" / "ui", patch.path() / "ui", recursive);
  const std::string reference = ReadFile(source / "docs" / "lua-api.md");
  ASSERT_FALSE(reference.empty());
  ASSERT_EQ(reference.find("]==]"), std::string::npos);
  patch.Write("api_reference.lua", "return [==[\n" + reference + "]==]\n");

  auto r = RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--fast", "--seconds", "900"},
                      240s, {"GAMEHOST_DATA_DIR=" + data.path().string()});
  const std::string all = r.out + r.err;
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const auto done = r.out.find("sweep: done, ");
  ASSERT_NE(done, std::string::npos) << r.out << r.err;
  int classes = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str() + done, "sweep: done, %d classes", &classes), 1);
  EXPECT_GT(classes, 100) << r.out.substr(done);
  EXPECT_EQ(r.out.find("sweep: failed in"), std::string::npos) << r.out;
  for (const char* report :
       {"AddressSanitizer", "LeakSanitizer", "runtime error:", "gamehost: error"})
    EXPECT_EQ(all.find(report), std::string::npos) << report << " in:\n" << r.err;
}

}  // namespace
