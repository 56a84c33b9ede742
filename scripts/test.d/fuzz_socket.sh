#!/usr/bin/env bash
# Fuzzes the receive path of the game sockets for a bounded time (clang,
# libFuzzer with ASan and UBSan). FUZZ_SOCKET_SECONDS overrides the time.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/fuzz_build.sh
fuzz_build fuzz_socket
build=$fuzz_build_dir
corpus="$build/corpus-socket"
mkdir -p "$corpus"
ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/fuzz_socket" -max_total_time="${FUZZ_SOCKET_SECONDS:-60}" -max_len=16384 \
  -print_final_stats=1 "$corpus"
