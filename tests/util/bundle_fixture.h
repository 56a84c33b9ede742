#pragma once
// A temporary patch folder with asset bundles, and a world to run frames.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/engine/world.h"
#include "platform/resources/resource_manager.h"

namespace gh::testing {

class BundleFolder {
 public:
  BundleFolder() {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("gh_bundles_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~BundleFolder() { std::filesystem::remove_all(root_); }
  BundleFolder(const BundleFolder&) = delete;
  BundleFolder& operator=(const BundleFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  void Add(const std::string& bundle, const std::string& asset, const std::string& bytes) {
    auto file = root_ / bundle / asset;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path root_;
};

// Ticks frames until `done` or a bound on real time (loads on the worker thread).
template <class Pred>
bool TickUntil(World& world, Pred done,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    world.Tick(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace gh::testing
