#!/usr/bin/env bash
# Fuzzes the WAV and Ogg header readers of audio clips for a bounded time
# (clang, libFuzzer with ASan and UBSan), from the sample patch's sounds and
# a few made-up Ogg pages. FUZZ_AUDIO_SECONDS overrides the time.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/fuzz_build.sh
fuzz_build fuzz_audio_clip
build=$fuzz_build_dir
corpus="$build/corpus-audio"
mkdir -p "$corpus"
cp examples/patch/sounds/billiards/*.wav "$corpus/"
# An Ogg page with a Vorbis identification header, then a page with a position.
printf 'OggS\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x1e\x01vorbis\x00\x00\x00\x00\x02\x44\xac\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00OggS\x00\x04\x44\xac\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x02ab' >"$corpus/seed-vorbis"
ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/fuzz_audio_clip" -max_total_time="${FUZZ_AUDIO_SECONDS:-30}" \
  -max_len=4096 -print_final_stats=1 "$corpus"
