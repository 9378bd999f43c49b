#!/usr/bin/env bash
# Where one `vellumark-cli fetch` of a large PDF spends its time, from the timestamps of a few of
# its system calls (`perf trace`, which records them in the kernel and hardly slows the run;
# strace stops every thread of the program and tripled this one's time): start to the first
# request, the title and Unpaywall requests, the PDF's download to the part file up to its sync,
# the sync, what is left after it before the rename (the digest's last stretch), the rename to
# the check helper's start, and the helper. One line per run; the medians last.
#
#   bench/fetch/phases.sh [BUILD_DIR]   (default: build; needs perf, from linux-perf)
# Environment: SIZE_MIB (200), RUNS (5).
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${RUNS:-5}
mib=${SIZE_MIB:-200}
cli=$build/bin/vellumark-cli
server=$build/bench/bench_batch_fake_world
perf trace -e brk true >/dev/null 2>&1 || { echo "perf trace does not work here" >&2; exit 1; }
cmake --build "$build" --target vellumark-cli vellumark-pdftext bench_batch_fake_world >/dev/null 2>&1 ||
  { echo "build failed: cmake --build $build" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vellumark-phases.XXXXXX")
. "$(dirname "$0")/../world.sh"
trap 'stop_world; rm -rf "$work"' EXIT
start_world 0 --pdf-bytes $((mib * 1024 * 1024))
printf '{"email": "bench@lab.org", "enabled_plugins": [], "pacing": false, "endpoints": %s}\n' \
  "$(endpoints_json)" >"$work/config.json"

# The phases of one trace, in seconds. Lines read "TIME ( DURATION ms): COMM/TID CALL(...) = R",
# times in milliseconds; the program's first brk() is its start, its exit_group() its end.
phases() {
  awk '
    { sub(/^ +/, ""); call = $0; sub(/^[^)]*\): [^ ]+ /, "", call) }
    call ~ /^brk\(/ && start == "" { start = $1 }
    call ~ /^sendto\(/ { sends[++n] = $1 }
    call ~ /^fdatasync\(/ && sync_at == "" { sync_at = $1; match($0, /\( *[0-9.]+ ms\)/)
      sync_len = substr($0, RSTART + 1, RLENGTH - 5) + 0 }
    call ~ /^rename\(/ { renamed = $1 }
    call ~ /^execve\(/ && $1 != "?" { helper = $1 }
    call ~ /^exit_group\(/ { end = $1 }
    END { printf "%8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\n", (sends[1] - start) / 1000,
      (sends[3] - sends[1]) / 1000, (sync_at - sends[3]) / 1000, sync_len / 1000,
      (renamed - sync_at - sync_len) / 1000, (helper - renamed) / 1000, (end - helper) / 1000,
      (end - start) / 1000 }' "$1"
}

"$cli" fetch --config "$work/config.json" --out "$work/out" 10.5555/ok-1 >/dev/null 2>&1 # warm-up
echo "one fetch of $mib MiB from 127.0.0.1, traced, $runs runs (seconds)"
printf '%8s %8s %8s %8s %8s %8s %8s %8s\n' to_first requests download sync after to_check check \
  total
for _ in $(seq "$runs"); do
  rm -rf "$work/out"
  perf trace -e brk,sendto,fdatasync,rename,execve,exit_group -o "$work/trace" \
    "$cli" fetch --config "$work/config.json" --out "$work/out" 10.5555/ok-1 >/dev/null 2>&1
  phases "$work/trace" | tee -a "$work/phases"
done
for column in $(seq 8); do
  cut -c$(((column - 1) * 9 + 1))-$((column * 9)) "$work/phases" | sort -g |
    awk '{v[NR] = $1} END {printf "%8.3f ", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
done
echo "(medians)"
