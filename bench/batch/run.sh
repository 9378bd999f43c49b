#!/usr/bin/env bash
# Whole batch runs of `vellumark-cli download` against a fake world that answers every request
# after a fixed latency, compared with the ideal schedule of the same waits:
#
#   ideal = (answers x latency + pauses x mean pause) / threads
#
# where answers is what the fake world served during the run and pauses the failed source
# attempts of the results (each followed by a random pause of 0.2 to 0.6 s, mean 0.4 s).
#
#   bench/batch/run.sh [BUILD_DIR]     (default: build; needs vellumark-cli and
#                                      bench_batch_fake_world built there)
# Environment: LATENCY_MS (50), DOIS (200), LATE (20: DOIs that fail one source first),
# THREADS ("1 3 10"), RUNS (3: the median wall time is compared).
set -euo pipefail

build=${1:-build}
cli=$build/bin/vellumark-cli
server=$build/bench/bench_batch_fake_world
latency_ms=${LATENCY_MS:-50}
dois=${DOIS:-200}
late=${LATE:-20}
thread_counts=${THREADS:-1 3 10}
runs=${RUNS:-3}
mean_pause=0.4

. "$(dirname "$0")/../world.sh"
start_world "$latency_ms"
write_config '"pacing": false'

# The DOIs that take longer come first, so that the run's tail is made of short downloads.
{
    for i in $(seq "$late"); do echo "10.5555/late-$i"; done
    for i in $(seq $((dois - late))); do echo "10.5555/ok-$i"; done
} >"$work/dois.txt"

median() { sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

printf 'DOIs %d (%d fail one source first), latency %d ms, mean pause %.1f s, %d runs each\n' \
    "$dois" "$late" "$latency_ms" "$mean_pause" "$runs"
printf '%-8s %9s %9s %10s %10s %8s\n' threads answers pauses ideal_s median_s ratio
for threads in $thread_counts; do
    : >"$work/walls"
    for run in $(seq "$runs"); do
        rm -rf "$work/out"
        curl -s "$base/reset" >/dev/null
        start=$(date +%s.%N)
        status=0
        "$cli" download --config "$work/config.json" --out "$work/out" --threads "$threads" \
            "$work/dois.txt" >"$work/results.jsonl" 2>"$work/stderr.txt" || status=$?
        end=$(date +%s.%N)
        if [ "$status" -ne 0 ] || [ "$(wc -l <"$work/results.jsonl")" -ne "$dois" ]; then
            echo "run failed (exit $status):" >&2
            tail -5 "$work/stderr.txt" >&2
            exit 1
        fi
        echo "$end - $start" | bc -l >>"$work/walls"
        answers=$(curl -s "$base/stats")
        pauses=$(grep -o '"status":"\(FAIL\|ERROR\)"' "$work/results.jsonl" | wc -l)
    done
    wall=$(median <"$work/walls")
    ideal=$(echo "($answers * $latency_ms / 1000 + $pauses * $mean_pause) / $threads" | bc -l)
    printf '%-8s %9d %9d %10.3f %10.3f %8.3f\n' "$threads" "$answers" "$pauses" "$ideal" "$wall" \
        "$(echo "$wall / $ideal" | bc -l)"
done
