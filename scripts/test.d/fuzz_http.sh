#!/usr/bin/env bash
# Fuzzes the HTTP client's decoders and the form encoder's round trip for a
# bounded time (clang, libFuzzer with ASan and UBSan), from a few seed
# answers. FUZZ_HTTP_SECONDS overrides the time. UBSan runs without its
# "function" check, as in the other fuzz builds (clang 14 and coroutines).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/ci-fuzz-http
ubsan=alignment,bool,builtin,bounds,enum,float-cast-overflow,integer-divide-by-zero,nonnull-attribute,null
ubsan+=,object-size,pointer-overflow,return,returns-nonnull-attribute,shift,signed-integer-overflow
ubsan+=,unreachable,vla-bound,vptr
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DGAMEHOST_FUZZ=ON -DGAMEHOST_TESTS=OFF -DGAMEHOST_BENCH=OFF \
  -DGAMEHOST_SANITIZE="address,fuzzer-no-link,$ubsan" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_http
corpus="$build/corpus-http"
mkdir -p "$corpus"
# Seeds: the first byte chooses the decoders (even) or the form round trip (odd).
printf '\x00{"code":0,"data":{"list":[1,2,{"a":null}],"s":"caf\\u00e9"}}' >"$corpus/seed-object"
printf '\x00[[[[[[[[{"a":"]]]"}]]]]]]]]' >"$corpus/seed-nested"
printf '\x00{"n":"a\xff\xc3"}' >"$corpus/seed-bad-utf8"
printf '\x01\x03\x02os\x07android\x01a&b=c d\x00' >"$corpus/seed-form"
ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/fuzz_http" -max_total_time="${FUZZ_HTTP_SECONDS:-45}" -max_len=65536 \
  -print_final_stats=1 "$corpus"
