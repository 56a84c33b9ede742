#!/usr/bin/env bash
# Fuzzes the reading of stored encrypted preference values for a bounded time
# (clang, libFuzzer with ASan and UBSan). FUZZ_PREFS_SECONDS overrides the time.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/fuzz_build.sh
fuzz_build fuzz_prefs
corpus="$fuzz_build_dir/corpus-prefs"
mkdir -p "$corpus"
ASAN_OPTIONS=detect_leaks=1 "$fuzz_build_dir/fuzz/fuzz_prefs" -max_total_time="${FUZZ_PREFS_SECONDS:-20}" \
  -max_len=4096 -print_final_stats=1 "$corpus"
