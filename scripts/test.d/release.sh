#!/usr/bin/env bash
# The plain optimised build that users make (Release, default options: tests
# and benchmarks on, -Werror on), built whole and its tests run. It catches
# what the instrumented -O0 build cannot: warnings that only the optimiser
# emits, and tests that lean on memory layout or timing of unoptimised code.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${GAMEHOST_RELEASE_BUILD:-build/ci-release}
rm -rf "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" -j "$(nproc)" --timeout 300 --output-on-failure
