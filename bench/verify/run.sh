#!/usr/bin/env bash
# The right-paper check's cost per saved PDF (bench_pdf_check, Google Benchmark): hash, helper
# process on two pages and the metadata, verdict; for papers of 2, 40 and 400 pages, and the
# verdict alone on two pages of text. Medians of REPETITIONS runs.
# usage: bench/verify/run.sh [BUILD_DIR] [REPETITIONS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
repetitions=${2:-5}

cmake --build "$build" --target bench_pdf_check >/dev/null 2>&1 ||
  { echo "build failed: cmake --build $build --target bench_pdf_check" >&2; exit 1; }
"$build/bench/bench_pdf_check" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true
