#!/usr/bin/env bash
# A batch of `vellumark-cli download` against a fake world in which every new connection costs
# CONNECT_MS before its first answer (a TCP and TLS handshake across an ocean), compared with
# the ideal schedule of the same answers without any handshake:
#
#   ideal = (answers x latency + pauses x mean pause) / threads
#
# The services are spread over HOSTS addresses of their own (the PDFs on the last one), so the
# run shows what reusing connections across the papers of a batch saves at each host.
#
#   bench/connections/run.sh [BUILD_DIR]   (default: build; builds vellumark-cli and
#                                          bench_batch_fake_world there)
# Environment: CONNECT_MS (100), LATENCY_MS (50), DOIS (200), THREADS (10), HOSTS (3), RUNS (3:
# the median wall time is compared).
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/../.."
build=${1:-build}
connect_ms=${CONNECT_MS:-100}
latency_ms=${LATENCY_MS:-50}
dois=${DOIS:-200}
threads=${THREADS:-10}
hosts=${HOSTS:-3}
runs=${RUNS:-3}
mean_pause=0.4
cli=$build/src/cli/vellumark-cli
server=$build/bench/bench_batch_fake_world

cmake --build "$build" --target vellumark-cli bench_batch_fake_world >/dev/null 2>&1 ||
  { echo "build failed: cmake --build $build" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$server" "$latency_ms" --connect-ms "$connect_ms" --hosts "$hosts" >"$work/server.out" &
server_pid=$!
for _ in $(seq 100); do grep -q '^ports ' "$work/server.out" 2>/dev/null && break; sleep 0.05; done
read -r -a ports <<<"$(awk '/^ports /{$1 = ""; print}' "$work/server.out")"
base=http://127.0.0.1:${ports[0]}

# Service i goes to host i mod (HOSTS - 1), keeping the last host for the PDFs when there are
# several.
services=(crossref unpaywall semantic_scholar ncbi europepmc europepmc_site arxiv core oa_works
  doi_resolver doaj openalex)
service_hosts=$((hosts > 1 ? hosts - 1 : 1))
{
  printf '{"email": "bench@lab.org", "enabled_plugins": [], "pacing": false, "endpoints": {'
  for i in "${!services[@]}"; do
    port=${ports[$((i % service_hosts))]}
    printf '%s"%s": "http://127.0.0.1:%s/%s"' "$([ "$i" -gt 0 ] && echo ', ')" "${services[$i]}" \
      "$port" "${services[$i]}"
  done
  printf '}}\n'
} >"$work/config.json"

for i in $(seq "$dois"); do echo "10.5555/ok-$i"; done >"$work/dois.txt"
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

printf 'DOIs %d, threads %d, hosts %d, latency %d ms, new connection %d ms, %d runs\n' \
  "$dois" "$threads" "$hosts" "$latency_ms" "$connect_ms" "$runs"
: >"$work/walls"
for _ in $(seq "$runs"); do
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
  # Counted over all hosts; the two requests for the figures opened two of them.
  connections=$(($(curl -s "$base/connections") - 2))
  pauses=$(grep -o '"status":"\(FAIL\|ERROR\)"' "$work/results.jsonl" | wc -l || true)
done
wall=$(median <"$work/walls")
ideal=$(echo "($answers * $latency_ms / 1000 + $pauses * $mean_pause) / $threads" | bc -l)
printf '%9s %11s %7s %9s %9s %7s\n' answers connections pauses ideal_s median_s ratio
printf '%9d %11d %7d %9.3f %9.3f %7.3f\n' "$answers" "$connections" "$pauses" "$ideal" "$wall" \
  "$(echo "$wall / $ideal" | bc -l)"
