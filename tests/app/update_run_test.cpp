// Patch updates through the real runner against a loopback back end: the
// signed sample update found, downloaded, verified and run, then nothing to
// do; a process killed in the middle of an update; updates that must not be
// installed. Every run has a data folder of its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "devserver/dev_backend.h"
#include "devserver/dev_server.h"
#include "platform/framework/config_data_set.h"
#include "support/http_test_server.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using gh::test::HttpRecord;
using gh::test::HttpReply;
using gh::test::RunProcess;
using gh::test::TempDir;
using namespace std::chrono_literals;

// Most tests here point a Device at a loopback server that offers an update folder, run the
// gamehost binary on it as a child process, and judge the run by its exit code, its output, the
// requests the server saw and the symlink to the installed patch. MakeUpdate turns the sample
// files into a newer signed update, and BackEnd can swap that in between two runs. A Device keeps
// its data folder for its whole life, so a later run starts from what an earlier one installed.
// Offer must come before the first run, because BackEnd takes its answers from the offered update.
const fs::path kSource = GAMEHOST_SOURCE_DIR;
// A run stopped by its --seconds limit can exit with 0 as well, so the exit code alone does not
// prove that the demo ran.
const char* kUpdateMain = R"(
function main()
  require("update_demo").run(function() Engine.Application.Quit(0) end)
end
)";

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A patch like the sample one at build 1, with a configuration for `url`.
struct Device {
  explicit Device(const std::string& url, bool continueIfUpdateFail = true) {
    fs::copy_file(kSource / "examples/patch/update_demo.lua", patch.path() / "update_demo.lua");
    fs::copy_file(kSource / "examples/patch/version.json", patch.path() / "version.json");
    patch.Write("main.lua", kUpdateMain);
    // Starting from the defaults keeps their public key, the one that accepts the development
    // key's signatures.
    auto config = gh::ConfigDataSet::Defaults().raw();
    config["Game"]["WebServerUrl"] = url;
    config["Patch"]["ContinueIfUpdateFail"] = continueIfUpdateFail;
    configFile = patch.Write("config.json", config.dump());
  }
  // There is no --fast here: the runs use the real clock, and their 30 seconds stay below the 90
  // that Run allows the process.
  std::vector<std::string> Command() const {
    return {GAMEHOST_EXE, "run", patch.path().string(), "--config", configFile.string(),
            "--seconds",  "30"};
  }
  std::vector<std::string> Env() const { return {"GAMEHOST_DATA_DIR=" + data.path().string()}; }
  gh::test::ProcessResult Run() const { return RunProcess(Command(), 90s, Env()); }
  // This is a symlink whose relative target names the build in use, such as 1_0_0.b2, so reading
  // it tells which build is installed.
  fs::path Installed() const { return data.path() / "patches" / "1_0_0"; }

  TempDir patch, data;
  fs::path configFile;
};

// An update folder: the sample update's files changed for `build` (and
// whatever `extra` adds), signed with the development key by the tool.
fs::path MakeUpdate(const TempDir& dir, int build,
                    const std::map<std::string, std::string>& extra = {}) {
  fs::copy(kSource / "examples/update/files", dir.path() / "files", fs::copy_options::recursive);
  // The demo prints its build number, so for build 3 each "(build 2)", 9 characters long, becomes
  // "(build 3)" and the output shows which patch ran.
  std::string demo = Read(dir.path() / "files/update_demo.lua");
  for (size_t at = demo.find("(build 2)"); at != std::string::npos; at = demo.find("(build 2)", at))
    demo.replace(at, 9, "(build " + std::to_string(build) + ")");
  dir.Write("files/update_demo.lua", demo);
  for (const auto& [path, content] : extra) dir.Write("files/" + path, content);
  // Signing comes after all the writes, because a file changed later no longer matches its digest;
  // the tampered file case depends on that.
  auto r = RunProcess({GAMEHOST_EXE, "patch", "sign", dir.path().string(), "--key",
                       (kSource / "examples/update/development-key.pem").string(), "--version",
                       "1.0.0", "--build", std::to_string(build)},
                      30s);
  // An ASSERT would not compile here, since it returns without a value and this function returns a
  // path.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return dir.path();
}

// A back end on the test server: the development back end's answers for
// `update`, except what `stall` holds back.
class BackEnd {
 public:
  void Offer(const fs::path& update) {
    std::lock_guard lock(mutex_);
    backend_ = std::make_unique<gh::dev::DevBackend>("zh", update.string());
    backend_->SetBaseUrl(server_.Url());
  }
  void Stall(std::string path) {
    std::lock_guard lock(mutex_);
    stall_ = std::move(path);
  }
  std::string Url() const { return server_.Url(); }
  gh::test::HttpTestServer& server() { return server_; }
  // These are requests, not finished downloads: a stalled file is listed too, which is how the
  // kill test knows that the runner is waiting for it. 13 is the length of "/patch/files/", so
  // "/patch/files/update_demo.lua" gives "update_demo.lua".
  std::vector<std::string> FilesFetched() const {
    std::vector<std::string> files;
    for (const auto& r : server_.Requests())
      if (r.Path().rfind("/patch/files/", 0) == 0) files.push_back(r.Path().substr(13));
    return files;
  }

 private:
  HttpReply Answer(const HttpRecord& r) {
    std::lock_guard lock(mutex_);
    // Only an exact path is held back; an empty stall_ lets everything through.
    if (!stall_.empty() && r.Path() == stall_) return HttpReply::Stall();
    auto reply = backend_->Answer(r.method, r.target, r.body);
    return HttpReply(reply.status, reply.body, reply.contentType);
  }

  std::mutex mutex_;
  std::unique_ptr<gh::dev::DevBackend> backend_;
  std::string stall_;
  // Declared last, so the server is built after the members its handler uses and destroyed before
  // them.
  gh::test::HttpTestServer server_{[this](const HttpRecord& r) { return Answer(r); }};
};

TEST(UpdateRun, SampleUpdateIsSignedWithTheDevelopmentKey) {
  std::string key = gh::ConfigDataSet::Defaults().Value<std::string>("Patch", "PublicKey", "");
  auto r = RunProcess({GAMEHOST_EXE, "patch", "verify", (kSource / "examples/update").string(),
                       "--public-key", key},
                      30s);
  EXPECT_EQ(r.exitCode, 0)
      << r.err << "\nafter changing examples/update, sign it again: scripts/sign-sample-update";
}

TEST(UpdateRun, UpdateIsFoundDownloadedVerifiedAndRunThenNothingIsLeftToDo) {
  gh::dev::DevServerOptions options;
  options.updateDirectory = (kSource / "examples/update").string();
  gh::dev::DevServer server(options);
  server.Start();
  Device device(server.httpUrl());
  auto first = device.Run();
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.out.find("update demo: running the installed patch (build 2)"), std::string::npos)
      << first.out;
  for (const char* step : {"patch 1.0.0.2 is offered", "manifest of patch 1.0.0.2 verified",
                           "patch 1.0.0.2 installed"})
    EXPECT_NE(first.err.find(step), std::string::npos) << step << " missing in:\n" << first.err;
  EXPECT_EQ(server.Received("/patch/files/update_demo.lua").size(), 1u);

  // The same Device again, so build 2 is already in its data folder; the server's request counts
  // run on over both runs.
  auto second = device.Run();
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_NE(second.out.find("running the installed patch (build 2)"), std::string::npos)
      << second.out;
  EXPECT_NE(second.err.find("patch 1.0.0.2 is up to date"), std::string::npos) << second.err;
  EXPECT_EQ(server.Received("/patch/manifest.json").size(), 1u);  // the first run's only
}

TEST(UpdateRun, KilledInTheMiddleOfAnUpdateKeepsTheInstalledPatchAndResumes) {
  BackEnd backEnd;
  backEnd.Offer(kSource / "examples/update");
  Device device(backEnd.Url());
  ASSERT_EQ(device.Run().exitCode, 0);  // build 2 installed
  TempDir folder;
  backEnd.Offer(MakeUpdate(folder, 3, {{"assets/big.bin", std::string(200000, 'b')}}));
  backEnd.Stall("/patch/files/update_demo.lua");  // after assets/big.bin
  // Installing build 2 fetched a file of the same name; left in the list, that request would end
  // the wait below at once.
  backEnd.server().ClearRequests();

  // Start a run and kill it while it waits for the second file.
  auto env = device.Env();
  // Named copies, because the child passes pointers into these strings to putenv, which keeps the
  // pointer, and to execv.
  auto command = device.Command();
  // Forked by hand because the test needs the process id to kill the run half way, while
  // RunProcess hands back only a finished result.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, STDOUT_FILENO), dup2(devnull, STDERR_FILENO);
    for (auto& e : env) putenv(e.data());
    std::vector<char*> args;
    for (auto& a : command) args.push_back(a.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails; _exit leaves the child without running the exit handlers
    // copied from the test process.
    _exit(127);
  }
  bool stalled = false;
  // Polls for about a minute at most, 600 times 100 ms.
  for (int i = 0; i < 600 && !stalled; ++i) {
    for (const auto& f : backEnd.FilesFetched()) stalled = stalled || f == "update_demo.lua";
    std::this_thread::sleep_for(100ms);
  }
  // SIGKILL cannot be caught, so the runner gets no chance to tidy up. Killing and reaping come
  // before the assertion, so a failed test leaves no child behind and nothing still writes to the
  // folders checked next.
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(stalled) << "the update never reached its second file";
  // The link still names the old build, while the finished file of the new one waits in the
  // staging folder.
  EXPECT_EQ(fs::read_symlink(device.Installed()), "1_0_0.b2");
  EXPECT_TRUE(fs::exists(device.data.path() / "patches/.staging/1_0_0.b3/assets/big.bin"));

  // The next run resumes: the verified file is not fetched again.
  backEnd.Stall("");
  // Cleared again so that the list below holds the resumed run's requests alone.
  backEnd.server().ClearRequests();
  auto resumed = device.Run();
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_NE(resumed.out.find("running the installed patch (build 3)"), std::string::npos)
      << resumed.out;
  EXPECT_EQ(backEnd.FilesFetched(), std::vector<std::string>{"update_demo.lua"});
  EXPECT_EQ(fs::read_symlink(device.Installed()), "1_0_0.b3");
  // Once the link has moved to build 3, the folder of build 2 is gone.
  EXPECT_FALSE(fs::exists(device.data.path() / "patches/1_0_0.b2"));
}

TEST(UpdateRun, AnUpdateThatFailsEndsStartUpWhenItMayNotGoOnWithout) {
  struct Case {
    const char* name;
    // Returns void so that the cases can use ASSERT, which then leaves only the lambda, not the
    // test.
    std::function<void(const fs::path& update, const TempDir& scratch)> spoil;
    const char* reason;
  } cases[] = {
      {"tampered file",
       [](const fs::path& update, const TempDir&) {
         std::string demo = Read(update / "files/update_demo.lua");
         demo[demo.find("build 3")] = 'B';  // same size, another digest
         std::ofstream(update / "files/update_demo.lua", std::ios::binary) << demo;
       },
       "digest does not match"},
      {"foreign key",
       [](const fs::path& update, const TempDir& scratch) {
         // The key lies in the scratch folder, outside the update, so that it does not become one
         // of the update's files.
         auto key = scratch.path() / "other.pem";
         ASSERT_EQ(RunProcess({GAMEHOST_EXE, "patch", "keygen", key.string()}, 30s).exitCode, 0);
         // Signing the whole update again keeps its digests right, so the unknown key is the only
         // reason left to refuse it.
         auto r = RunProcess({GAMEHOST_EXE, "patch", "sign", update.string(), "--key", key.string(),
                              "--version", "1.0.0", "--build", "3"},
                             30s);
         ASSERT_EQ(r.exitCode, 0) << r.err;
       },
       "bad signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackEnd backEnd;
    backEnd.Offer(kSource / "examples/update");
    // With false, a failed update must end the start-up, although build 2 is installed and could
    // run.
    Device device(backEnd.Url(), false);
    ASSERT_EQ(device.Run().exitCode, 0);  // build 2 installed
    TempDir folder, scratch;
    fs::path update = MakeUpdate(folder, 3);
    c.spoil(update, scratch);
    backEnd.Offer(update);
    auto r = device.Run();
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("gamehost: error: patch update failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ContinueIfUpdateFail is false"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("update demo"), std::string::npos) << r.out;  // no script ran
    EXPECT_EQ(fs::read_symlink(device.Installed()), "1_0_0.b2");
  }
}

}  // namespace
