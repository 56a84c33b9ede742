#!/usr/bin/env bash
# Fuzzes the UI package loader and the building of package items for a
# bounded time (clang, libFuzzer with ASan and UBSan), from the sample
# patch's packages. FUZZ_UI_SECONDS overrides the time.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/fuzz_build.sh
fuzz_build fuzz_ui_package
corpus="$fuzz_build_dir/corpus-ui"
mkdir -p "$corpus"
cp examples/patch/ui/*.json "$corpus/"
ASAN_OPTIONS=detect_leaks=1 "$fuzz_build_dir/fuzz/fuzz_ui_package" -max_total_time="${FUZZ_UI_SECONDS:-30}" \
  -max_len=8192 -print_final_stats=1 "$corpus"
