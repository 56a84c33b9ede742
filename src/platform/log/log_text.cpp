/*
 * Shortens long values for log lines and masks user information and query values in URLs. Both
 * jobs feed one collector, which decides only when it writes whether the text fits or has to be
 * cut. Plain text goes in as its two ends with the middle merely counted, while a URL goes in part
 * by part with its values already replaced.
 */
#include "platform/log/log_text.h"

namespace gh {
namespace {

// UTF-8 bytes of the form 10xxxxxx continue a character: of the pair C3 A9, only A9 matches, so a
// cut before C3 is allowed and one before A9 is not.
bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Collects a text piece by piece in bounded memory: its first `limit` bytes,
// its last `limit` bytes and its length, which is all a cut form needs.
class BoundedText {
 public:
  explicit BoundedText(size_t limit) : limit_(limit) {}

  void Append(std::string_view piece) {
    total_ += piece.size();
    if (head_.size() < limit_) {
      size_t take = std::min(piece.size(), limit_ - head_.size());
      head_.append(piece.substr(0, take));
    }
    if (piece.size() >= limit_) {
      tail_.assign(piece.substr(piece.size() - limit_));
    } else {
      tail_.append(piece);
      // Trimming waits until the tail passes twice the limit, so a run of short pieces does not
      // move the buffer at each call.
      if (tail_.size() > 2 * limit_) tail_.erase(0, tail_.size() - limit_);
    }
  }

  // Bytes counted but not kept (the middle of a text already in memory).
  void Skip(size_t count) {
    total_ += count;
    // Bytes before the gap must not be joined to those after it as one tail.
    tail_.clear();
  }

  void WriteTo(fmt::memory_buffer& out) const {
    if (total_ <= limit_) {
      out.append(head_);
      return;
    }
    fmt::memory_buffer note;
    fmt::format_to(std::back_inserter(note), "[... {} bytes in all ...]", total_);
    // A length of nine digits makes a note of 32 bytes, so a limit of 4096 leaves 4064, or 2032
    // for each end. If the limit is no larger than the note, the note stands alone.
    size_t budget = limit_ > note.size() ? limit_ - note.size() : 0;
    // Moving a cut off a continuation byte only shortens an end, so the budget still holds.
    size_t headLength = std::min(budget / 2, head_.size());
    while (headLength > 0 && IsContinuationByte(head_[headLength])) --headLength;
    size_t tailLength = std::min(budget - budget / 2, tail_.size());
    size_t tailStart = tail_.size() - tailLength;
    while (tailStart < tail_.size() && IsContinuationByte(tail_[tailStart])) ++tailStart;
    out.append(std::string_view(head_).substr(0, headLength));
    out.append(note);
    out.append(std::string_view(tail_).substr(tailStart));
  }

 private:
  size_t limit_;
  size_t total_ = 0;
  std::string head_;
  std::string tail_;
};

std::string ToString(const fmt::memory_buffer& buffer) {
  return std::string(buffer.data(), buffer.size());
}

}  // namespace

void AppendCutForLog(fmt::memory_buffer& out, std::string_view text, size_t limit) {
  if (text.size() <= limit) {
    out.append(text);
    return;
  }
  // The cut form needs at most half the limit from either end.
  size_t part = std::min(limit, text.size() / 2);
  // For 10000 bytes and a limit of 4096, `part` is 4096 and 1808 bytes are skipped; for 5001
  // bytes, 2500 and 1. The total is the full length either way.
  BoundedText bounded(limit);
  bounded.Append(text.substr(0, part));
  bounded.Skip(text.size() - 2 * part);
  bounded.Append(text.substr(text.size() - part));
  bounded.WriteTo(out);
}

std::string CutForLog(std::string_view text, size_t limit) {
  fmt::memory_buffer out;
  AppendCutForLog(out, text, limit);
  return ToString(out);
}

std::string UrlForLog(std::string_view url) {
  BoundedText out(kLogValueLimit);
  // Dropped first, so that a '?' or '@' in the fragment is not taken for another part of the URL.
  size_t fragment = url.find('#');
  if (fragment != std::string_view::npos) url = url.substr(0, fragment);

  size_t scheme = url.find("://");
  size_t authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  size_t authorityEnd = url.find_first_of("/?", authorityStart);
  if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
  std::string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);
  out.Append(url.substr(0, authorityStart));
  // The last '@' ends the user information, so one inside a password is masked too: "u:p@x@h:80"
  // becomes "***@h:80".
  if (size_t at = authority.rfind('@');
      at != std::string_view::npos && scheme != std::string_view::npos) {
    out.Append("***");
    authority.remove_prefix(at);
  }
  out.Append(authority);

  std::string_view rest = url.substr(authorityEnd);
  size_t query = rest.find('?');
  out.Append(rest.substr(0, query));
  if (query != std::string_view::npos) {
    out.Append("?");
    std::string_view values = rest.substr(query + 1);
    bool first = true;
    while (true) {
      size_t amp = values.find('&');
      std::string_view pair = values.substr(0, amp);
      if (!first) out.Append("&");
      first = false;
      // A pair without '=' is replaced whole and an empty pair stays empty: "a=1&flag&&b=" gives
      // "a=***&***&&b=***".
      size_t equals = pair.find('=');
      if (equals != std::string_view::npos) out.Append(pair.substr(0, equals + 1));
      if (!pair.empty()) out.Append("***");
      if (amp == std::string_view::npos) break;
      values.remove_prefix(amp + 1);
    }
  }
  // A note written here gives the length of the masked text, not of the original URL.
  fmt::memory_buffer text;
  out.WriteTo(text);
  return ToString(text);
}

}  // namespace gh
