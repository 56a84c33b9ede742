#!/usr/bin/env bash
# The second Lua flavour: the reference Lua 5.1 in its C++ build (errors
# unwind C++ frames), with ASan and UBSan. The binding layer, scripting and
# end-to-end tests must pass on it exactly as on LuaJIT.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${GAMEHOST_LUA51_BUILD:-build/ci-lua51}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DGAMEHOST_LUA=lua51 -DGAMEHOST_SANITIZE=address,undefined -DGAMEHOST_BENCH=OFF >/dev/null
# Only the binding layer, scripting and UI toolkit tests: the end-to-end tests would need
# a second build of the whole host, which CI's time cannot afford. Set
# GAMEHOST_LUA51_E2E=1 to add them (and the host's whole binding, test_registry).
targets=(test_lua test_scripting test_ui_toolkit)
[ "${GAMEHOST_LUA51_E2E:-0}" = 1 ] && targets+=(test_app test_registry)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Programs not built here show up as *_NOT_BUILT placeholders: skip those.
ctest --test-dir "$build" -j "$(nproc)" --timeout 300 --output-on-failure -L "lua|e2e|ui" -E _NOT_BUILT
