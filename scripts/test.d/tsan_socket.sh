#!/usr/bin/env bash
# ThreadSanitizer build of the socket tests: the network thread and the frame
# thread meet only in the client queues and the send queue, and this checks it.
# (GCC warns that TSan does not model the fences inside Asio; the handlers those
# fences order are also ordered by the scheduler's mutex.)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${GAMEHOST_TSAN_BUILD:-build/ci-tsan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DCMAKE_CXX_FLAGS="-Wno-tsan" -DGAMEHOST_SANITIZE=thread -DGAMEHOST_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target test_socket
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" "$build/tests/test_socket" --gtest_brief=1
