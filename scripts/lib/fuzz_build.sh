# Sourced by the fuzz scripts of scripts/test.d: one clang build directory
# for every fuzz target, so the libraries they share are compiled once.
# -O0: clang takes three times as long on the network code at -O1, and the
# runs are bounded by time anyway.
# UBSan runs without its "function" check: clang 14 cannot compile
# coroutines with it and fuzzer instrumentation together ("Cannot represent a
# difference across sections").
fuzz_build_dir=build/ci-fuzz

# fuzz_build TARGET...: configures the build once and builds the targets.
fuzz_build() {
  local ubsan=alignment,bool,builtin,bounds,enum,float-cast-overflow,integer-divide-by-zero,nonnull-attribute,null
  ubsan+=,object-size,pointer-overflow,return,returns-nonnull-attribute,shift,signed-integer-overflow
  ubsan+=,unreachable,vla-bound,vptr
  mkdir -p "$fuzz_build_dir"
  (
    # Fuzz scripts run side by side (scripts/test): one builds at a time.
    flock 9
    if [ ! -f "$fuzz_build_dir/build.ninja" ]; then
      CC=clang CXX=clang++ cmake -S . -B "$fuzz_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DGAMEHOST_FUZZ=ON -DGAMEHOST_TESTS=OFF -DGAMEHOST_BENCH=OFF \
        -DGAMEHOST_SANITIZE="address,fuzzer-no-link,$ubsan" >/dev/null
    fi
    cmake --build "$fuzz_build_dir" -j "$(nproc)" --target "$@"
  ) 9>"$fuzz_build_dir/.build.lock"
}
