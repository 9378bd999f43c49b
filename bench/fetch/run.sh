#!/usr/bin/env bash
# One large PDF through `vellumark-cli fetch` against `curl -o` on the same local address, in
# turn, run after run: median wall time of each, their ratio, and the peak memory (maximum
# resident set) of the CLI for every size, which must not grow with the PDF.
#
#   bench/fetch/run.sh [BUILD_DIR]     (default: build; builds vellumark-cli and
#                                      bench_batch_fake_world there)
# Environment: SIZES_MIB ("8 64 200 500": the sizes whose peak memory is shown; the ratio is
# taken at 200 MiB, or at the largest size when 200 is not among them), RUNS (5).
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/../.."
build=${1:-build}
sizes=${SIZES_MIB:-8 64 200 500}
runs=${RUNS:-5}
cli=$build/bin/vellumark-cli
server=$build/bench/bench_batch_fake_world
doi=10.5555/ok-1

cmake --build "$build" --target vellumark-cli bench_batch_fake_world >/dev/null 2>&1 ||
  { echo "build failed: cmake --build $build" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vellumark-fetch.XXXXXX")
. "$(dirname "$0")/../world.sh"
trap 'stop_world; rm -rf "$work"' EXIT

# Starts the fake world serving PDFs of $1 bytes; sets base.
start_server() {
  start_world 0 --pdf-bytes "$1"
  printf '{"email": "bench@lab.org", "enabled_plugins": [], "pacing": false, "endpoints": %s}\n' \
    "$(endpoints_json)" >"$work/config.json"
}

# Wall seconds and peak resident KiB of one run of a command, by /usr/bin/time.
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time.out" "$@" >/dev/null 2>"$work/stderr.out" ||
    { echo "failed: $*" >&2; tail -3 "$work/stderr.out" >&2; exit 1; }
  cat "$work/time.out"
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

ratio_size=200
case " $sizes " in *" 200 "*) ;; *) ratio_size=$(echo "$sizes" | tr ' ' '\n' | sort -n | tail -1) ;; esac

echo "fetch of one PDF from 127.0.0.1, $runs runs each, output in $work"
printf '%-9s %12s %12s %8s %14s %14s\n' size_MiB cli_wall_s curl_wall_s ratio cli_peak_MiB curl_peak_MiB
for mib in $sizes; do
  stop_world
  start_server $((mib * 1024 * 1024))
  : >"$work/cli" && : >"$work/curl"
  for run in $(seq 0 "$runs"); do # run 0 warms the page cache and is not counted
    rm -rf "$work/out" && mkdir -p "$work/out"
    cli_run=$(measure "$cli" fetch --config "$work/config.json" --out "$work/out" "$doi")
    [ "$(stat -c %s "$work/out/10.5555_ok-1.pdf")" -eq $((mib * 1024 * 1024)) ] ||
      { echo "the CLI saved a wrong file" >&2; exit 1; }
    curl_run=$(measure curl -sS -o "$work/out/curl.pdf" "$base/files/$doi")
    if [ "$run" -gt 0 ]; then echo "$cli_run" >>"$work/cli"; echo "$curl_run" >>"$work/curl"; fi
  done
  cli_wall=$(cut -d' ' -f1 "$work/cli" | median)
  curl_wall=$(cut -d' ' -f1 "$work/curl" | median)
  cli_peak=$(cut -d' ' -f2 "$work/cli" | sort -n | tail -1)
  curl_peak=$(cut -d' ' -f2 "$work/curl" | sort -n | tail -1)
  awk -v m="$mib" -v a="$cli_wall" -v b="$curl_wall" -v p="$cli_peak" -v q="$curl_peak" 'BEGIN {
    printf "%-9d %12.3f %12.3f %8.2f %14.1f %14.1f\n", m, a, b, (b > 0 ? a / b : 0), p / 1024, q / 1024 }'
done
echo "(wall: median; peak: the largest maximum resident set of the runs; ratio target at" \
  "${ratio_size} MiB: <= 1.2, peak target: < 64 MiB at every size)"
