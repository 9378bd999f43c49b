#!/usr/bin/env bash
# A run of `vellumark-cli download` cut short, once by SIGKILL and once by Ctrl-C (SIGINT), then
# taken up with --resume, against the benchmarks' fake world (every answer after a fixed
# latency). For each: the journal's counts before (saved: its records; pdfs: the files in the
# folder, one may be saved and not yet recorded), the resumed run's "Existing file" results, the
# answers the fake world served for the resumed run, and the answers the rest needs (three per
# paper: title, Unpaywall, PDF; one title for a file saved but not recorded). A killed run may
# also have had papers in flight, their first answers served but nothing saved: those are asked
# again, so answers can exceed needed by at most two per download thread, never by a PDF of a
# paper saved before (the tests count that from the request log, per DOI).
#
#   bench/resume/run.sh [BUILD_DIR]    (default: build)
# Environment: LATENCY_MS (100), DOIS (20), THREADS (2), CUT_AFTER_S (1.5).
set -euo pipefail

build=${1:-build}
cli=$build/bin/vellumark-cli
server=$build/bench/bench_batch_fake_world
latency_ms=${LATENCY_MS:-100}
dois=${DOIS:-20}
threads=${THREADS:-2}
cut_after=${CUT_AFTER_S:-1.5}

. "$(dirname "$0")/../world.sh"
start_world "$latency_ms"
write_config '"pacing": false'
for i in $(seq "$dois"); do echo "10.5555/ok-$i"; done >"$work/dois.txt"

# The saved papers' records and the end mark of a journal.
records() { grep -c '"success":true' "$1" || true; }
ended() { grep -q '"run_end"' "$1" && echo yes || echo no; }

printf '%-6s %6s %6s %5s %6s %9s %9s %9s\n' how saved ended pdfs to_do existing answers needed
for how in KILL INT; do
    rm -rf "$work/out"
    "$cli" download --config "$work/config.json" --out "$work/out" --threads "$threads" \
        "$work/dois.txt" >"$work/first.jsonl" 2>"$work/first.err" &
    pid=$!
    sleep "$cut_after"
    kill -s "$how" "$pid"
    { wait "$pid"; } 2>/dev/null || true
    journal=$(ls "$work/out/logs/"*.jsonl)
    saved=$(records "$journal")
    pdfs=$(ls "$work/out/"*.pdf 2>/dev/null | wc -l)
    to_do=$((dois - saved))
    cp "$journal" "$work/journal.jsonl"
    curl -s "$base/reset" >/dev/null
    "$cli" download --config "$work/config.json" --resume "$journal" --threads "$threads" \
        >"$work/second.jsonl" 2>"$work/second.err" || true
    answers=$(curl -s "$base/stats")
    existing=$(grep -c '"source":"Existing file"' "$work/second.jsonl" || true)
    # A PDF saved but not yet recorded when the run was cut is kept with one title request.
    unrecorded=$((pdfs - saved))
    expected=$(((to_do - unrecorded) * 3 + unrecorded))
    printf '%-6s %6d %6s %5d %6d %9d %9d %9d\n' "$how" "$saved" "$(ended "$work/journal.jsonl")" \
        "$pdfs" "$to_do" "$existing" "$answers" "$expected"
done
