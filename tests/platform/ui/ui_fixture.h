/*
 * Gives UI tests a world, a toolkit running on it and packages read from a map in memory. A test
 * fills source.files, works through packages() and root(), and moves time on with RunFor or by
 * ticking the world itself.
 */
#pragma once
// A world with a running toolkit and packages served from memory.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "platform/engine/world.h"
#include "platform/ui/groot.h"
#include "platform/ui/package_source.h"
#include "platform/ui/toolkit.h"

namespace gh::ui::testing {

class MemorySource : public PackageSource {
 public:
  // The transparent comparator lets find take a string_view without building a string first.
  std::map<std::string, std::string, std::less<>> files;
  std::vector<std::string> loads;

  std::optional<std::string> LoadPackage(std::string_view name) override {
    // Logged before the lookup, so requests for absent packages show up too.
    loads.emplace_back(name);
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
};

class UITest : public ::testing::Test {
 protected:
  UITest() {
    // Set before the toolkit is made, so the toolkit starts on a world that already has its screen
    // size.
    world.application().screen = {800, 600, 320};
    toolkit = std::make_unique<Toolkit>(world);
    toolkit->packages().SetSource(&source);
  }

  void RunFor(double seconds) {
    // Rounds to whole frames, so 0.25 s is 15; truncating could lose a frame when the product
    // falls just below a whole number.
    int frames = static_cast<int>(std::lround(seconds * 60));
    for (int i = 0; i < frames; ++i) world.Tick(1.0 / 60);
  }
  GRoot& root() { return toolkit->root(); }
  PackageRegistry& packages() { return toolkit->packages(); }

  World world;
  MemorySource source;
  // Declared last and so destroyed first, while the world and the source it was given still exist.
  std::unique_ptr<Toolkit> toolkit;
};

}  // namespace gh::ui::testing
