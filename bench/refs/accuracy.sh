#!/usr/bin/env bash
# How well `vellumark-cli refs` finds reference lists: per paper and in total, the true references
# that come out as whole entries (recall), the entries that are such a reference (precision) and
# the printed DOIs found (bench/refs/score.py). Runs over the hand-checked real papers in
# ../shared/refpdfs (or REFPDFS) when they are there, and over papers in the layouts of the
# tests, made afresh.
# usage: bench/refs/accuracy.sh [BUILD_DIR] [SEEDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
seeds=${2:-5}
# The shared folder beside the checkout, or beside the folder of worktrees.
real=${REFPDFS:-}
for candidate in ../shared/refpdfs ../../shared/refpdfs; do
  [[ -z $real && -d $candidate ]] && real=$(cd "$candidate" && pwd)
done
real=${real:-../shared/refpdfs}

cmake --build "$build" --target vellumark-cli vellumark-pdftext bench_refs_make_layout_papers \
  >/dev/null 2>&1 || { echo "build failed: cmake --build $build" >&2; exit 1; }
cli="$build/bin/vellumark-cli"

if compgen -G "$real/*.truth.json" >/dev/null; then
  echo "real papers ($real):"
  python3 bench/refs/score.py "$cli" "$real"
else
  echo "real papers: none at $real (set REFPDFS to a folder of NAME.pdf with NAME.truth.json)"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_refs_make_layout_papers" "$work" "$seeds"
echo
echo "papers in the layouts of the tests ($seeds of each kind):"
python3 bench/refs/score.py "$cli" "$work"
