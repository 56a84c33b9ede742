/*
 * Sums up the frame times gathered since the last report in one line, adds the resident memory,
 * and empties the list for the next interval.
 */
#include "app/frame_stats.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include <fmt/format.h>

namespace Game {

std::string FrameStats::Report() {
  double median = 0, max = 0;
  if (!works_.empty()) {
    auto middle = works_.begin() + static_cast<std::ptrdiff_t>(works_.size() / 2);
    // Reorders works_, which is cleared below anyway. With an even count this picks the upper
    // middle value: index 2 of 4.
    std::nth_element(works_.begin(), middle, works_.end());
    median = *middle;
    max = *std::max_element(works_.begin(), works_.end());
  }
  std::string line =
      fmt::format("stats: {} frames, frame time median {:.3f} ms, max {:.3f} ms, memory {:.1f} MB",
                  works_.size(), median * 1e3, max * 1e3,
                  static_cast<double>(ResidentBytes()) / (1024.0 * 1024.0));
  works_.clear();
  return line;
}

std::uint64_t FrameStats::ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  // Both fields count pages: 256 resident pages of 4096 bytes make 1 MB.
  if (!(statm >> size >> resident)) return 0;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace Game
