#!/usr/bin/env bash
# Fuzzes the WAV and Ogg header readers of audio clips for a bounded time
# (clang, libFuzzer with ASan and UBSan), from the sample patch's sounds and
# a few made-up Ogg pages. FUZZ_AUDIO_SECONDS overrides the time.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/ci-fuzz-audio
ubsan=alignment,bool,builtin,bounds,enum,float-cast-overflow,integer-divide-by-zero,nonnull-attribute,null
ubsan+=,object-size,pointer-overflow,return,returns-nonnull-attribute,shift,signed-integer-overflow
ubsan+=,unreachable,vla-bound,vptr
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DGAMEHOST_FUZZ=ON -DGAMEHOST_TESTS=OFF -DGAMEHOST_BENCH=OFF \
  -DGAMEHOST_SANITIZE="address,fuzzer-no-link,$ubsan" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_audio_clip
corpus="$build/corpus-audio"
mkdir -p "$corpus"
cp examples/patch/sounds/billiards/*.wav "$corpus/"
# An Ogg page with a Vorbis identification header, then a page with a position.
printf 'OggS\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x1e\x01vorbis\x00\x00\x00\x00\x02\x44\xac\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00OggS\x00\x04\x44\xac\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x02ab' >"$corpus/seed-vorbis"
ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/fuzz_audio_clip" -max_total_time="${FUZZ_AUDIO_SECONDS:-30}" \
  -max_len=4096 -print_final_stats=1 "$corpus"
