#!/usr/bin/env bash
# Whole batch runs of `vellumark-cli download` against a realistic fake world: every service
# answers after its own latency and answers 429 beyond its published limits (Crossref's polite
# pool 10 a second and 3 at a time, NCBI 3 a second, arXiv one request every 3 seconds). The
# lines mix papers Unpaywall has (half through a landing page), papers only Europe PMC, CORE or
# arXiv has, papers nobody has and titles to resolve (half of them scored below 60).
#
#   bench/realistic/run.sh [BUILD_DIR]   (default: build; needs vellumark-cli and
#                                        bench_realistic_world built there)
# Environment: CLI (another build's vellumark-cli to compare), THREADS ("3 10"), PAUSES
# ("true false": the source_pause setting), and the mix:
# UA (200), TITLES (50), EPMC (60), CORE (40), ARXIV (4), NONE (146).
#
# For each run: the wall time, the floor the limits set (for each limited service its requests
# divided by its rate, the largest), their ratio, the 429 answers received (0 with pacing on),
# and the requests per line of each service.
set -euo pipefail

build=${1:-build}
cli=${CLI:-$build/bin/vellumark-cli}
server=$build/bench/bench_realistic_world
thread_counts=${THREADS:-3 10}
pauses=${PAUSES:-true false}

. "$(dirname "$0")/../world.sh"
start_world

{
    for i in $(seq "${UA:-200}"); do echo "10.5555/ua-$i"; done
    for i in $(seq "${TITLES:-50}"); do echo "Realistic paper number $i"; done
    for i in $(seq "${EPMC:-60}"); do echo "10.5555/epmc-$i"; done
    for i in $(seq "${CORE:-40}"); do echo "10.5555/core-$i"; done
    for i in $(seq "${ARXIV:-4}"); do echo "10.5555/arx-$i"; done
    for i in $(seq "${NONE:-146}"); do echo "10.5555/none-$i"; done
} | shuf --random-source=<(yes) >"$work/lines.txt"
lines=$(wc -l <"$work/lines.txt")

# Requests of a service in the last stats, and those refused.
stat() { awk -v s="$1" -v f="$2" '$1 == s {print $f}' "$work/stats"; }

printf 'lines %d; requests per line: crossref unpaywall semantic_scholar ncbi europepmc arxiv core oa_works doi_resolver doaj\n' "$lines"
printf '%-7s %-6s %8s %8s %7s %5s  %s\n' threads pause wall_s floor_s ratio 429s "requests per line"
for threads in $thread_counts; do
    for pause in $pauses; do
        write_config "\"source_pause\": $pause"
        rm -rf "$work/out"
        curl -s "$base/reset" >/dev/null
        start=$(date +%s.%N)
        status=0
        "$cli" download --config "$work/config.json" --out "$work/out" --threads "$threads" \
            "$work/lines.txt" >"$work/results.jsonl" 2>"$work/stderr.txt" || status=$?
        end=$(date +%s.%N)
        if [ "$(wc -l <"$work/results.jsonl")" -ne "$lines" ]; then
            echo "run failed (exit $status):" >&2
            tail -5 "$work/stderr.txt" >&2
            exit 1
        fi
        curl -s "$base/stats" >"$work/stats"
        wall=$(echo "$end - $start" | bc -l)
        refused=$(awk '{n += $3} END {print n}' "$work/stats")
        floor=$(echo "c = $(stat crossref 2) / 10; n = $(stat ncbi 2) / 3; a = $(stat arxiv 2) * 3;
                      m = c; if (n > m) m = n; if (a > m) m = a; m" | bc -l)
        per_line=
        for s in crossref unpaywall semantic_scholar ncbi europepmc arxiv core oa_works doi_resolver doaj; do
            per_line+=$(printf ' %.2f' "$(echo "$(stat "$s" 2) / $lines" | bc -l)")
        done
        printf '%-7s %-6s %8.1f %8.1f %7.2f %5d %s\n' "$threads" "$pause" "$wall" "$floor" \
            "$(echo "$wall / $floor" | bc -l)" "$refused" "$per_line"
    done
done
