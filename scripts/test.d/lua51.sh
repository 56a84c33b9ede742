#!/usr/bin/env bash
# The second Lua flavour: the reference Lua 5.1 in its C++ build (errors
# unwind C++ frames), with ASan and UBSan. The binding layer, scripting and
# end-to-end tests must pass on it exactly as on LuaJIT.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${GAMEHOST_LUA51_BUILD:-build/ci-lua51}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DGAMEHOST_LUA=lua51 -DGAMEHOST_SANITIZE=address,undefined -DGAMEHOST_BENCH=OFF >/dev/null
targets=(test_lua test_scripting)
[ -d tests/app ] && targets+=(test_app)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" -j "$(nproc)" --timeout 300 --output-on-failure -L lua
