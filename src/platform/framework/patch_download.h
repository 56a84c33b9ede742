#pragma once
// Downloads the files of a patch one after another into its staging folder.
// Each answer is checked against the manifest's size and SHA-256 digest
// before it is written (durably, under its own name), so the staging folder
// only ever holds verified files and a new run can take up where this one
// stopped. Nothing here blocks: the owner polls the web facility and then
// this object once per frame.
//
// Outcomes: a network failure (refused, time-out, HTTP error, a short
// answer) stops at that file and can be retried; an answer that is complete
// but differs from the manifest (longer, or another digest) is rejected for
// good.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/framework/patch_manifest.h"
#include "platform/web/web_requests.h"

namespace gh::patch {

class PatchDownload {
 public:
  enum class State { Running, Done, NetworkError, Rejected };

  // Files are fetched from `baseUrl` + their path (each part percent-encoded).
  PatchDownload(WebRequests& web, std::string baseUrl, std::filesystem::path staging,
                std::vector<PatchFile> files);

  void Poll();
  // After a network error: fetch again from the file that failed.
  void Retry();

  State state() const { return state_; }
  const std::string& error() const { return error_; }
  std::uint64_t totalBytes() const { return total_; }
  // Verified bytes plus what the running request has received so far.
  std::uint64_t receivedBytes() const;

  // The URL of a file below `baseUrl`.
  static std::string FileUrl(const std::string& baseUrl, const std::string& path);
  // Seconds a file of `size` bytes may take: a fixed allowance plus a floor on the rate.
  static double TimeoutFor(std::uint64_t size);

 private:
  void StartNext();
  void Finish(WebRequest& request);

  WebRequests& web_;
  std::string baseUrl_;
  std::filesystem::path staging_;
  std::vector<PatchFile> files_;
  std::size_t next_ = 0;
  WebRequestHandle running_;
  std::uint64_t total_ = 0;
  std::uint64_t done_ = 0;
  State state_ = State::Running;
  std::string error_;
};

}  // namespace gh::patch
