/*
 * Downloads a patch's files one at a time into a staging directory, writing each only after its
 * size and digest match the manifest. Poll drives it: a finished request goes to Finish, which
 * advances next_ or stops with an error, and StartNext then takes the next file. Retry resumes
 * from NetworkError alone, at the file that failed; Rejected and Done are final.
 */
#include "platform/framework/patch_download.h"

#include "platform/framework/patch_crypto.h"
#include "platform/framework/patch_store.h"

namespace gh::patch {

PatchDownload::PatchDownload(WebRequests& web, std::string baseUrl, std::filesystem::path staging,
                             std::vector<PatchFile> files)
    : web_(web),
      baseUrl_(std::move(baseUrl)),
      staging_(std::move(staging)),
      files_(std::move(files)) {
  for (const auto& f : files_) total_ += f.size;
  // With nothing to fetch the download is complete before the first Poll.
  if (files_.empty()) state_ = State::Done;
}

// Percent-encodes each byte outside the unreserved set but keeps slashes: "ui/a b.json" becomes
// "ui/a%20b.json". No separator is added, so baseUrl has to end with its own.
std::string PatchDownload::FileUrl(const std::string& baseUrl, const std::string& path) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string url = baseUrl;
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kDigits[c >> 4];
      url += kDigits[c & 0xf];
    }
  }
  return url;
}

// 1 MiB is allowed 30 + 1048576 / 16384 = 94 seconds.
double PatchDownload::TimeoutFor(std::uint64_t size) {
  constexpr double kAllowance = 30;             // seconds for connecting and a slow start
  constexpr double kSlowestRate = 16.0 * 1024;  // bytes per second
  return kAllowance + static_cast<double>(size) / kSlowestRate;
}

std::uint64_t PatchDownload::receivedBytes() const {
  std::uint64_t current = running_ ? running_->downloadedBytes().size() : 0;
  // Capped at the manifest size, so an overlong answer cannot push progress past the file's share.
  if (next_ < files_.size()) current = std::min<std::uint64_t>(current, files_[next_].size);
  return done_ + current;
}

void PatchDownload::Poll() {
  if (state_ != State::Running) return;
  if (running_ && running_->finished()) {
    // Moving the handle out empties running_, which lets the last line start the next file in the
    // same Poll.
    WebRequestHandle finished = std::move(running_);
    Finish(*finished);
  }
  if (state_ == State::Running && !running_) StartNext();
}

void PatchDownload::Retry() {
  if (state_ != State::NetworkError) return;
  state_ = State::Running;
  error_.clear();
  StartNext();
}

void PatchDownload::StartNext() {
  if (next_ >= files_.size()) {
    state_ = State::Done;
    return;
  }
  const PatchFile& file = files_[next_];
  WebOptions options = web_.options();
  options.maxResponseBytes =
      static_cast<std::size_t>(file.size);  // a longer answer cannot be this file
  web_.SetOptions(options);
  running_ = std::make_shared<WebRequest>(WebRequest::Method::Get, FileUrl(baseUrl_, file.path));
  running_->SetTimeout(TimeoutFor(file.size));
  web_.Start(running_);
}

void PatchDownload::Finish(WebRequest& request) {
  const PatchFile& file = files_[next_];
  const auto& bytes = request.downloadedBytes();
  // Leaves next_ and done_ alone, so a retry fetches the same file again.
  auto fail = [&](State state, std::string why) {
    state_ = state;
    error_ = file.path + ": " + why;
  };
  if (!request.isDone())
    return fail(State::NetworkError, request.error().empty() ? "timed out" : request.error());
  if (request.isHttpError()) return fail(State::NetworkError, request.error());
  if (request.isNetworkError()) {
    // The overlong case is known only by its message, so this prefix must match the text
    // WebRequest produces.
    bool tooLong = request.error().rfind("Response larger than", 0) == 0;
    return fail(tooLong ? State::Rejected : State::NetworkError,
                tooLong ? "longer than the manifest's " + std::to_string(file.size) + " bytes"
                        : request.error());
  }
  // A short answer may be a broken transfer and can be retried; a full-length one with the wrong
  // digest is rejected.
  if (bytes.size() < file.size)
    return fail(State::NetworkError, "truncated: " + std::to_string(bytes.size()) + " of " +
                                         std::to_string(file.size) + " bytes");
  if (Sha256Hex(bytes) != file.sha256)
    return fail(State::Rejected, "digest does not match the manifest");
  try {
    PatchStore::WriteFileDurably(
        staging_ / file.path,
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } catch (const PatchError& e) {
    return fail(State::Rejected, e.what());
  }
  // Both advance together and only after the write, so done_ is the total size of the files before
  // next_.
  done_ += file.size;
  ++next_;
}

}  // namespace gh::patch
