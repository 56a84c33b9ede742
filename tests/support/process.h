#pragma once
// Runs a child process with a time limit and collects its output (end-to-end
// tests of the runner).
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace gh::test {

struct ProcessResult {
  int exitCode = -1;  // -1 when killed by a signal or the time limit
  bool timedOut = false;
  std::string out;    // standard output
  std::string err;    // standard error
  long maxRssKb = 0;  // the child's peak resident memory
};

// The lines of `text` that start with `prefix`, without it (what a script printed under a tag).
std::vector<std::string> LinesWithPrefix(const std::string& text, const std::string& prefix);

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                         const std::vector<std::string>& extraEnv = {});

// A signal sent to the child (and only to it) once its standard output
// holds `marker`; steps go in order, each waiting for its own marker.
struct SignalStep {
  std::string marker;
  int signal;
};
ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                         const std::vector<std::string>& extraEnv,
                         const std::vector<SignalStep>& steps);

// A fresh folder under the system temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the folder (creating sub-folders) and returns its path.
  std::filesystem::path Write(const std::string& relative, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

}  // namespace gh::test
