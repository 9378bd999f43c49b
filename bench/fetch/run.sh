#!/usr/bin/env bash
# One large PDF through `vellumark-cli fetch` against `curl -o` on the same local address, in
# turn, run after run: median wall time of each, the ratio of the medians and the median of each
# run's own ratio (paired: steadier on a loaded machine), and the peak memory (maximum resident
# set) of the CLI for every size, which must not grow with the PDF.
#
#   bench/fetch/run.sh [BUILD_DIR]     (default: build; builds vellumark-cli and
#                                      bench_batch_fake_world there)
# Environment: SIZES_MIB ("8 64 200 500": the sizes whose peak memory is shown; the ratio is
# taken at 200 MiB, or at the largest size when 200 is not among them), RUNS (5), BEFORE (the
# build tree of another version, whose vellumark-cli runs in the same turns: its median and
# paired ratio to curl follow on the line).
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/../.."
build=${1:-build}
sizes=${SIZES_MIB:-8 64 200 500}
runs=${RUNS:-5}
cli=$build/bin/vellumark-cli
before=${BEFORE:+$BEFORE/bin/vellumark-cli}
server=$build/bench/bench_batch_fake_world
doi=10.5555/ok-1

cmake --build "$build" --target vellumark-cli bench_batch_fake_world >/dev/null 2>&1 ||
  { echo "build failed: cmake --build $build" >&2; exit 1; }

. "$(dirname "$0")/../world.sh"

# Starts the fake world serving PDFs of $1 bytes; sets base.
start_server() {
  start_world 0 --pdf-bytes "$1"
  write_config '"pacing": false'
}

# Wall seconds and peak resident KiB of one run of a command, by /usr/bin/time.
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time.out" "$@" >/dev/null 2>"$work/stderr.out" ||
    { echo "failed: $*" >&2; tail -3 "$work/stderr.out" >&2; exit 1; }
  cat "$work/time.out"
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# The median of the per-run ratios of the wall times in two files of runs.
paired() { paste -d' ' "$1" "$2" | awk '$3 > 0 {print $1 / $3}' | median; }
# One fetch by the CLI at $1 into a fresh output folder, checked for the file's size.
cli_fetch() {
  rm -rf "$work/out" && mkdir -p "$work/out"
  measure "$1" fetch --config "$work/config.json" --out "$work/out" "$doi"
  [ "$(stat -c %s "$work/out/10.5555_ok-1.pdf")" -eq $((mib * 1024 * 1024)) ] ||
    { echo "the CLI saved a wrong file" >&2; exit 1; }
}

ratio_size=200
case " $sizes " in *" 200 "*) ;; *) ratio_size=$(echo "$sizes" | tr ' ' '\n' | sort -n | tail -1) ;; esac

echo "fetch of one PDF from 127.0.0.1, $runs runs each, output in $work"
printf '%-9s %12s %12s %8s %8s %14s %14s' size_MiB cli_wall_s curl_wall_s ratio paired cli_peak_MiB \
  curl_peak_MiB
[ -n "$before" ] && printf ' %15s %14s' before_wall_s before_paired
echo
for mib in $sizes; do
  stop_world
  start_server $((mib * 1024 * 1024))
  : >"$work/cli" && : >"$work/curl" && : >"$work/before"
  for run in $(seq 0 "$runs"); do # run 0 warms the page cache and is not counted
    cli_run=$(cli_fetch "$cli")
    [ -n "$before" ] && before_run=$(cli_fetch "$before")
    curl_run=$(measure curl -sS -o "$work/out/curl.pdf" "$base/files/$doi")
    if [ "$run" -gt 0 ]; then
      echo "$cli_run" >>"$work/cli" && echo "$curl_run" >>"$work/curl"
      [ -z "$before" ] || echo "$before_run" >>"$work/before"
    fi
  done
  cli_wall=$(cut -d' ' -f1 "$work/cli" | median)
  curl_wall=$(cut -d' ' -f1 "$work/curl" | median)
  cli_peak=$(cut -d' ' -f2 "$work/cli" | sort -n | tail -1)
  curl_peak=$(cut -d' ' -f2 "$work/curl" | sort -n | tail -1)
  awk -v m="$mib" -v a="$cli_wall" -v b="$curl_wall" -v r="$(paired "$work/cli" "$work/curl")" \
    -v p="$cli_peak" -v q="$curl_peak" 'BEGIN {
    printf "%-9d %12.3f %12.3f %8.2f %8.2f %14.1f %14.1f", m, a, b, (b > 0 ? a / b : 0), r, p / 1024,
      q / 1024 }'
  [ -z "$before" ] || awk -v a="$(cut -d' ' -f1 "$work/before" | median)" \
    -v r="$(paired "$work/before" "$work/curl")" 'BEGIN { printf " %15.3f %14.2f", a, r }'
  echo
done
echo "(wall: median; peak: the largest maximum resident set of the runs; ratio target at" \
  "${ratio_size} MiB: <= 1.2, peak target: < 64 MiB at every size)"
