#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for SECONDS, JOBS at a time, starting from the kept inputs. A finding lands in
# BUILD/fuzz/artifacts/TARGET; once fixed, copy it to tests/fuzz/regressions/TARGET, where the
# normal suite replays it. Prints per target: seconds, executions, findings.
#   bash tests/fuzz/run.sh [SECONDS=600] [JOBS=8] [BUILD=build-fuzz] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
jobs=${2:-8}
build=${3:-build-fuzz}
shift $(( $# > 3 ? 3 : $# ))
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(ls tests/fuzz/fuzz_*.cpp | sed 's|.*/fuzz_\(.*\)\.cpp|\1|')
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVELLUMARK_FUZZ=ON -DVELLUMARK_SANITIZE=address,undefined -DVELLUMARK_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]/#/fuzz_}" >"$build/fuzz-build.log" 2>&1 ||
  { grep -E "error" "$build/fuzz-build.log" >&2; exit 1; }

work=$build/fuzz
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The same suppressions as the sanitizer builds: leaks of libraries that are not ours.
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
run_one() {
  local target=$1 corpus=$work/corpus/$1 artifacts=$work/artifacts/$1/
  mkdir -p "$corpus" "$artifacts"
  for kept in tests/fuzz/corpus/"$target" tests/fuzz/regressions/"$target"; do
    [ -d "$kept" ] && cp -n "$kept"/* "$corpus"/ 2>/dev/null || true
  done
  "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" >"$work/$target.log" 2>&1 || true
}
export -f run_one
export build work seconds
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

printf '%-22s %8s %12s %9s\n' target seconds executions findings
for target in "${targets[@]}"; do
  log=$work/$target.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  found=$(find "$work/artifacts/$target" -type f | wc -l)
  printf '%-22s %8s %12s %9s\n' "$target" "${took:-?}" "${runs:-?}" "$found"
done
