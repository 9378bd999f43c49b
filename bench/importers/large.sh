#!/usr/bin/env bash
# Times `vellumark-cli import` on generated files of N records (default 50,000) in several
# formats, with the peak memory of the process, and prints one row per format. The records look
# like a database export's: authors, a long abstract, keywords, a DOI in every record but one in
# ten, which has a DOI address in its link field instead.
# usage: bench/importers/large.sh [BUILD_DIR] [N]
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/../.."
build=${1:-build}
n=${2:-50000}
cmake --build "$build" --target vellumark-cli >/dev/null 2>&1 ||
  { echo "build failed: cmake --build $build" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/importers/make_large.py "$work" "$n"
cli="$build/bin/vellumark-cli"
printf '%-10s %9s %9s %9s %8s %9s\n' format MiB entries DOIs seconds "peak MiB"
for file in "$work"/*; do
  /usr/bin/time -f '%e %M' -o "$work/time" "$cli" import "$file" >"$work/out" 2>/dev/null
  read -r seconds kib <"$work/time"
  printf '%-10s %9.1f %9d %9d %8s %9d\n' "${file##*.}" "$(($(stat -c %s "$file") / 1024))e-3" \
    "$(wc -l <"$work/out")" "$(grep -c '"doi":"10\.' "$work/out")" "$seconds" "$((kib / 1024))"
  rm -f "$work/out"
done
