#!/usr/bin/env bash
# Fuzzes the dev server's request handling for a bounded time (clang,
# libFuzzer with ASan and UBSan), from a few seed requests.
# FUZZ_DEVSERVER_SECONDS overrides the time.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/fuzz_build.sh
fuzz_build fuzz_devserver
corpus="$fuzz_build_dir/corpus-devserver"
mkdir -p "$corpus"
# Seeds: the first byte chooses the raw parser (odd) or a request made directly (even).
printf '\x01GET /user/info?v=%%FF&a=1 HTTP/1.1\r\nHost: x\r\n\r\n' >"$corpus/seed-get"
printf '\x01POST /load/error HTTP/1.1\r\nHost: x\r\nContent-Length: 9\r\n\r\nb=\xc3\x28&c=%%e2' >"$corpus/seed-post"
printf '\x00\x01/echo?k=%%C0%%AF\x00v=\xff\xfe' >"$corpus/seed-direct"
ASAN_OPTIONS=detect_leaks=1 "$fuzz_build_dir/fuzz/fuzz_devserver" -max_total_time="${FUZZ_DEVSERVER_SECONDS:-20}" \
  -max_len=4096 -print_final_stats=1 "$corpus"
