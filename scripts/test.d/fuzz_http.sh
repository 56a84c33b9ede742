#!/usr/bin/env bash
# Fuzzes the HTTP client's decoders and the form encoder's round trip for a
# bounded time (clang, libFuzzer with ASan and UBSan), from a few seed
# answers. FUZZ_HTTP_SECONDS overrides the time.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/fuzz_build.sh
fuzz_build fuzz_http
build=$fuzz_build_dir
corpus="$build/corpus-http"
mkdir -p "$corpus"
# Seeds: the first byte chooses the decoders (even) or the form round trip (odd).
printf '\x00{"code":0,"data":{"list":[1,2,{"a":null}],"s":"caf\\u00e9"}}' >"$corpus/seed-object"
printf '\x00[[[[[[[[{"a":"]]]"}]]]]]]]]' >"$corpus/seed-nested"
printf '\x00{"n":"a\xff\xc3"}' >"$corpus/seed-bad-utf8"
printf '\x01\x03\x02os\x07android\x01a&b=c d\x00' >"$corpus/seed-form"
ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/fuzz_http" -max_total_time="${FUZZ_HTTP_SECONDS:-45}" -max_len=65536 \
  -print_final_stats=1 "$corpus"
