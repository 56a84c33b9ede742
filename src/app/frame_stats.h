#pragma once
// Frame times and memory of a run, reported at intervals (--stats): the
// soak test reads these lines to tell a flat run from one that keeps
// growing.
//
//   stats: 600 frames, frame time median 0.41 ms, max 3.20 ms, memory 28.4 MB
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace Game {

class FrameStats {
 public:
  // Time the work of one frame took (without the wait for the next one).
  void Add(std::chrono::duration<double> work) { works_.push_back(work.count()); }
  size_t Count() const { return works_.size(); }
  // The line for the frames since the last report; starts a new interval.
  std::string Report();

  // Resident memory of this process in bytes (0 when unknown).
  static std::uint64_t ResidentBytes();

 private:
  std::vector<double> works_;
};

}  // namespace Game
