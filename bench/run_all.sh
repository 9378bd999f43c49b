#!/usr/bin/env bash
# Every whole-run benchmark in turn, over one build tree: bench/run_all.sh [BUILD_DIR]
# Each prints its own table; see bench/README.md for what they measure and the latest figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" -j8 --target vellumark-cli vellumark-pdftext bench_batch_fake_world bench_realistic_world \
  bench_refs_make_pdf bench_window_run bench_startup_window bench_startup_empty bench_pdf_check >/dev/null
for bench in batch/run.sh realistic/run.sh refs/run.sh fetch/run.sh connections/run.sh window/run.sh startup/run.sh verify/run.sh; do
  echo "== bench/$bench"
  "bench/$bench" "$build"
  echo
done
