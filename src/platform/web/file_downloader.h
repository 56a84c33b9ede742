#pragma once
// The framework's file downloader: fetches a URL into a file, on the
// engine's web-request facility, and tells its caller on the frame thread.
//
// The content is written to a temporary file beside the destination and
// renamed over it only once the whole answer has arrived, so a failed or
// stopped download leaves no partial file (and an existing file untouched),
// and two downloads to one name never interleave: the last to finish wins.
//
// The downloader runs its own request facility (polled once per frame by
// the downloader itself), with a larger answer limit than the HTTP client's:
// kMaxBytes. Completions always arrive in a later frame, failures too.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/log/logger.h"
#include "platform/web/web_requests.h"

namespace gh {

class World;

// A running or finished download; what scripts hold to watch or stop it.
class FileDownload {
 public:
  enum class State { Running, Succeeded, Failed, Stopped };

  FileDownload(std::string url, std::filesystem::path savePath)
      : url_(std::move(url)), savePath_(std::move(savePath)) {}

  const std::string& url() const { return url_; }
  const std::filesystem::path& savePath() const { return savePath_; }
  State state() const { return state_; }
  bool isDone() const { return state_ != State::Running; }
  bool succeeded() const { return state_ == State::Succeeded; }
  // What went wrong, in words; empty unless failed.
  const std::string& error() const { return error_; }
  // 0 while running, 1 once done.
  float progress() const { return isDone() ? 1.0f : 0.0f; }
  // Bytes written on success.
  std::uint64_t size() const { return size_; }

  // Stops a running download: nothing is written and the completion is not
  // told. False when it had already ended.
  bool Stop();

 private:
  friend class FileDownloader;
  std::string url_;
  std::filesystem::path savePath_;
  State state_ = State::Running;
  std::string error_;
  std::uint64_t size_ = 0;
  std::function<void(FileDownload&)> completed_;
  WebRequestHandle request_;
};

using FileDownloadPtr = std::shared_ptr<FileDownload>;

class FileDownloader : public Behaviour {
 public:
  static constexpr std::size_t kMaxBytes = 256u * 1024u * 1024u;

  FileDownloader();
  ~FileDownloader() override;

  static FileDownloader& Of(World& world);

  using Behaviour::Start;  // the lifecycle hook, beside the download's Start below

  // Starts fetching `url` into `savePath` (its folder must exist); seconds
  // of time-out for the whole transfer, 0 for none. `completed` runs once,
  // in a later frame, unless the download is stopped.
  FileDownloadPtr Start(std::string url, std::filesystem::path savePath, double timeoutSeconds,
                        std::function<void(FileDownload&)> completed);
  // A download that fails with `error` in the next frame (a request refused
  // before it could start).
  FileDownloadPtr Refuse(std::string url, std::filesystem::path savePath, std::string error,
                         std::function<void(FileDownload&)> completed);

  std::size_t runningCount() const;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Finish(const FileDownloadPtr& download, WebRequest& request);
  void End(FileDownload& download, FileDownload::State state, std::string error);

  WebRequests requests_;
  std::vector<FileDownloadPtr> running_;
  std::vector<FileDownloadPtr> refused_;  // told at the next Update
  std::uint64_t serial_ = 0;
  Logger logger_{"Download"};
};

}  // namespace gh
