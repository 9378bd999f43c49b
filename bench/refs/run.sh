#!/usr/bin/env bash
# Times the references of a large generated PDF cut by `vellumark-cli refs` against `pdftotext`
# reading the same file, run after run in turn, and prints the median wall times and their ratio.
# usage: bench/refs/run.sh [BUILD_DIR] [PAGES] [RUNS]
set -euo pipefail
export LC_ALL=C  # a full stop in the shell's times, whatever the user's locale
cd "$(dirname "$0")/../.."
build=${1:-build}
pages=${2:-400}
runs=${3:-7}
entries=$((pages * 2))

cmake --build "$build" --target vellumark-cli vellumark-pdftext bench_refs_make_pdf >/dev/null 2>&1 ||
  { echo "build failed: cmake --build $build" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pdf="$work/large.pdf"
"$build/bench/bench_refs_make_pdf" "$pdf" "$pages" "$entries"
cli="$build/bin/vellumark-cli" # finds its helper beside itself

found=$("$cli" refs "$pdf" | grep -o '"doi":"10\.' | wc -l)
echo "file: $(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}') pages, $(du -k "$pdf" | cut -f1) KiB;" \
  "references with a DOI found: $found of $entries"

# Wall seconds of one run of a command, by the shell's own clock.
seconds() {
  local TIMEFORMAT=%R
  { time "$@" >/dev/null 2>&1; } 2>&1
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

: >"$work/refs" && : >"$work/pdftotext"
# Warm-up: the file and both programs in the page cache.
seconds "$cli" refs "$pdf" >/dev/null
seconds pdftotext "$pdf" - >/dev/null
for _ in $(seq "$runs"); do
  seconds "$cli" refs "$pdf" >>"$work/refs"
  seconds pdftotext "$pdf" - >>"$work/pdftotext"
done
refs=$(median <"$work/refs")
text=$(median <"$work/pdftotext")
awk -v a="$refs" -v b="$text" -v n="$runs" 'BEGIN {
  printf "median wall time over %d runs: vellumark-cli refs %.3f s, pdftotext %.3f s, ratio %.2f\n",
         n, a, b, (b > 0 ? a / b : 0) }'
