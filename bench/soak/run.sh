#!/usr/bin/env bash
# The soak run's figures: the faults injected, what the run did, and its peak memory (the
# process's high-water mark, the in-process fake world included), for a built tree.
#   bash bench/soak/run.sh [BUILD=build] [SEED=14]
set -euo pipefail
build=${1:-build}
export VELLUMARK_SOAK_SEED=${2:-14}
/usr/bin/time -f "max resident set: %M KiB, wall: %e s" \
  "$build/tests/test_soak" --gtest_filter='Soak.*'
