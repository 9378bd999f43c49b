#!/usr/bin/env bash
# Builds the core, its tests and the command-line front end with sanitizers (clang) and runs the
# core tests. KIND: "address,undefined" (default) or "thread". Any report fails the run.
#   bash tests/sanitizers/run.sh [KIND] [BUILD_DIR] [-- extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/../.."
kind=${1:-address,undefined}
build=${2:-build-${kind//[,]/-}}
shift $(( $# > 2 ? 2 : $# ))
[ "${1:-}" = "--" ] && shift
here=$(pwd)/tests/sanitizers
jobs=${JOBS:-$(nproc)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVELLUMARK_SANITIZE="$kind" >/dev/null
# The core test programs with what they run (their dependencies), not the window.
mapfile -t targets < <(cmake --build "$build" --target help |
  sed -n 's/^\.\.\. \(\(test\|fuzz_replay\)_[a-z_]*\)$/\1/p' | grep -v -e '^test_ui_' -e '^test_plugin_widget$')
targets+=(vellumark-cli)
if ! cmake --build "$build" -j"$jobs" --target "${targets[@]}" >"$build/build.log" 2>&1; then
  grep -E "error" "$build/build.log" >&2
  exit 1
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Accesses that prebuilt, uninstrumented libraries make through intercepted functions are not
# checked (their synchronisation still is): see tsan.supp.
export TSAN_OPTIONS="suppressions=$here/tsan.supp:halt_on_error=0:second_deadlock_stack=1:ignore_noninstrumented_modules=1"
ctest --test-dir "$build" -L core --output-on-failure --timeout 600 -j"$jobs" "$@"
