#!/usr/bin/env bash
# Fuzzes the receive path of the game sockets for a bounded time (clang,
# libFuzzer with ASan and UBSan). FUZZ_SOCKET_SECONDS overrides the time.
# UBSan runs without its "function" check: clang 14 cannot compile coroutines
# with it and fuzzer instrumentation together ("Cannot represent a difference
# across sections").
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/ci-fuzz-socket
ubsan=alignment,bool,builtin,bounds,enum,float-cast-overflow,integer-divide-by-zero,nonnull-attribute,null
ubsan+=,object-size,pointer-overflow,return,returns-nonnull-attribute,shift,signed-integer-overflow
ubsan+=,unreachable,vla-bound,vptr
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DGAMEHOST_FUZZ=ON -DGAMEHOST_TESTS=OFF -DGAMEHOST_BENCH=OFF \
  -DGAMEHOST_SANITIZE="address,fuzzer-no-link,$ubsan" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_socket
corpus="$build/corpus-socket"
mkdir -p "$corpus"
ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/fuzz_socket" -max_total_time="${FUZZ_SOCKET_SECONDS:-60}" -max_len=16384 \
  -print_final_stats=1 "$corpus"
