/*
 * Downloads URLs to files, with one FileDownload handle per job. Start passes a request to the web
 * client, while Refuse queues a failure known beforehand. Update drives both: it reports refusals,
 * polls the requests and drops finished jobs. Finish turns a completed request into a file or an
 * error, and End records the outcome and calls the callback.
 */
#include "platform/web/file_downloader.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "platform/engine/world.h"
#include "platform/render/scene_singleton.h"

namespace gh {

namespace fs = std::filesystem;

// Returns false if the download had already ended. The callback is dropped, so a stopped download
// does not report; Finish later discards the result.
bool FileDownload::Stop() {
  if (state_ != State::Running) return false;
  state_ = State::Stopped;
  completed_ = nullptr;
  return true;
}

FileDownloader::FileDownloader()
    : requests_(WebOptions{WebRequests::Default().options().extraCaFile, kMaxBytes, 5}) {}

FileDownloader::~FileDownloader() = default;

FileDownloader& FileDownloader::Of(World& world) {
  return SceneSingletonOf<FileDownloader>(world, "FileDownloader");
}

void FileDownloader::Awake() {
  ClaimSceneSingleton(*this);
}
void FileDownloader::OnDestroy() {
  ReleaseSceneSingleton(*this);
}

FileDownloadPtr FileDownloader::Start(std::string url, fs::path savePath, double timeoutSeconds,
                                      std::function<void(FileDownload&)> completed) {
  auto download = std::make_shared<FileDownload>(url, std::move(savePath));
  download->completed_ = std::move(completed);
  auto request = std::make_shared<WebRequest>(WebRequest::Method::Get, std::move(url));
  request->SetTimeout(timeoutSeconds);
  // The download holds the request and the request holds this callback, so a shared pointer here
  // would form a cycle. The running list keeps the download alive if the caller drops the handle.
  std::weak_ptr<FileDownload> weak = download;
  request->OnCompleted([this, weak](WebRequest& r) {
    if (FileDownloadPtr d = weak.lock()) Finish(d, r);
  });
  download->request_ = request;
  running_.push_back(download);
  requests_.Start(request);
  return download;
}

// The error waits in the handle until Update, so the caller has the handle before the callback
// runs.
FileDownloadPtr FileDownloader::Refuse(std::string url, fs::path savePath, std::string error,
                                       std::function<void(FileDownload&)> completed) {
  auto download = std::make_shared<FileDownload>(std::move(url), std::move(savePath));
  download->completed_ = std::move(completed);
  download->error_ = std::move(error);
  refused_.push_back(download);
  return download;
}

// Finished downloads stay listed until the next Update, so they are left out of the count.
std::size_t FileDownloader::runningCount() const {
  return static_cast<std::size_t>(std::count_if(
      running_.begin(), running_.end(), [](const FileDownloadPtr& d) { return !d->isDone(); }));
}

void FileDownloader::Update() {
  // Taken out first, because a callback may call Refuse and grow the list; such entries wait for
  // the next Update.
  auto refused = std::move(refused_);
  refused_.clear();
  for (const FileDownloadPtr& d : refused)
    if (!d->isDone()) {
      std::string error = std::move(d->error_);
      End(*d, FileDownload::State::Failed, std::move(error));
    }
  if (requests_.RunningCount() > 0) requests_.Poll();
  std::erase_if(running_, [](const FileDownloadPtr& d) { return d->isDone(); });
}

void FileDownloader::Finish(const FileDownloadPtr& download, WebRequest& request) {
  // Released before the early return, so stopped downloads let go of their request too.
  download->request_.reset();
  if (download->isDone()) return;  // stopped meanwhile
  if (!request.isDone() || request.isNetworkError() || request.isHttpError()) {
    // The file name is put in front at the end: "a.png: HTTP status 404".
    std::string error = request.error().empty() ? "time-out" : request.error();
    if (request.isHttpError()) error = "HTTP status " + std::to_string(request.responseCode());
    error = download->savePath().filename().string() + ": " + error;
    End(*download, FileDownload::State::Failed, std::move(error));
    return;
  }
  // Write beside the destination, then rename over it: the destination is
  // either the old file or the whole new one.
  const fs::path& target = download->savePath();
  fs::path temporary = target;
  // The counter keeps the names of parallel downloads apart, as in "a.png.part-3".
  temporary += ".part-" + std::to_string(++serial_);
  const auto& bytes = request.downloadedBytes();
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last bytes, so the test after it catches failures to open, write and
    // flush alike.
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      End(*download, FileDownload::State::Failed, "cannot write " + temporary.string());
      return;
    }
  }
  std::error_code ec;
  // If the rename fails, the temporary file is removed and the download fails.
  fs::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    End(*download, FileDownload::State::Failed,
        "cannot replace " + target.string() + ": " + ec.message());
    return;
  }
  download->size_ = bytes.size();
  End(*download, FileDownload::State::Succeeded, {});
}

// State and error are set before the callback, which can therefore read both.
void FileDownloader::End(FileDownload& download, FileDownload::State state, std::string error) {
  download.state_ = state;
  download.error_ = std::move(error);
  if (state == FileDownload::State::Failed)
    logger_.Warning("download failed: {0}", download.error_);
  // Moved out before the call, so it cannot run twice.
  auto completed = std::move(download.completed_);
  download.completed_ = nullptr;
  if (completed) completed(download);
}

}  // namespace gh
