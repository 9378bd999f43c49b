#!/usr/bin/env bash
# The real main window, offscreen, through a run of 1,000 and of 10,000 lines against a fake
# world that answers at once: the time the GUI thread spent in the window's handlers during the
# run, the longest single stall of its event loop, and the ratio of the two handler times.
#
#   bench/window/run.sh [BUILD_DIR]   (default: build; builds bench_window_run and
#                                     bench_batch_fake_world there)
# Environment: SIZES ("1000 10000"), THREADS (10).
set -euo pipefail
export LC_ALL=C QT_QPA_PLATFORM=offscreen
cd "$(dirname "$0")/../.."
build=${1:-build}
sizes=${SIZES:-1000 10000}
threads=${THREADS:-10}
bench=$build/bench/bench_window_run
server=$build/bench/bench_batch_fake_world

cmake --build "$build" --target bench_window_run bench_batch_fake_world >/dev/null 2>&1 ||
  { echo "build failed: cmake --build $build" >&2; exit 1; }

. "$(dirname "$0")/../world.sh"
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
start_world 0 --pdf-bytes 2048

printf '%-7s %11s %12s %8s  %s\n' lines handlers_s longest_ms run_s longest_event
for lines in $sizes; do
  rm -rf "$work/out" "$work/config.json"
  {
    printf '{"lang": "en", "email": "bench@lab.org", "out_dir": "%s", "threads": %d, ' "$work/out" "$threads"
    printf '"enabled_plugins": [], "pacing": false, "endpoints": %s}\n' "$(endpoints_json)"
  } >"$work/config.json"
  "$bench" "$work/config.json" "$work/plugins" "$lines" | tee -a "$work/figures" |
    awk '{printf "%-7d %11.3f %12.1f %8.3f  %s\n", $2, $4, $6, $8, $10}'
done
awk 'NR == 1 {first = $4} END {if (NR > 1) printf "handler time ratio (last / first): %.2f" \
  " (target <= 12 for 10,000 / 1,000; longest stall target <= 100 ms)\n", $4 / first}' "$work/figures"
