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
# Each run of the CLI is followed by the same answers fetched by curl: THREADS curl processes,
# each asking for its share of the papers one after another (title, Unpaywall, PDF) on the
# connections it keeps. That is the least this world and this machine allow with the same
# handshakes, so cli/curl is the engine's own cost and curl_s / ideal_s the world's.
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
cli=$build/bin/vellumark-cli
server=$build/bench/bench_batch_fake_world

cmake --build "$build" --target vellumark-cli bench_batch_fake_world >/dev/null 2>&1 ||
  { echo "build failed: cmake --build $build" >&2; exit 1; }

. "$(dirname "$0")/../world.sh"
start_world "$latency_ms" --connect-ms "$connect_ms" --hosts "$hosts"

# Service i goes to host i mod (HOSTS - 1), keeping the last host for the PDFs when there are
# several.
service_hosts=$((hosts > 1 ? hosts - 1 : 1))
{
  printf '{"email": "bench@lab.org", "enabled_plugins": [], "pacing": false, "endpoints": {'
  for i in "${!SERVICES[@]}"; do
    port=${ports[$((i % service_hosts))]}
    printf '%s"%s": "http://127.0.0.1:%s/%s"' "$([ "$i" -gt 0 ] && echo ', ')" "${SERVICES[$i]}" \
      "$port" "${SERVICES[$i]}"
  done
  printf '}}\n'
} >"$work/config.json"

for i in $(seq "$dois"); do echo "10.5555/ok-$i"; done >"$work/dois.txt"
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

printf 'DOIs %d, threads %d, hosts %d, latency %d ms, new connection %d ms, %d runs\n' \
  "$dois" "$threads" "$hosts" "$latency_ms" "$connect_ms" "$runs"
: >"$work/walls"
: >"$work/curl_walls"
: >"$work/pair_ratios"
# Prints the wall seconds of the command.
timed() {
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
run_cli() {
  local status=0
  "$cli" download --config "$work/config.json" --out "$work/out" --threads "$threads" \
    "$work/dois.txt" >"$work/results.jsonl" 2>"$work/stderr.txt" || status=$?
  if [ "$status" -ne 0 ] || [ "$(wc -l <"$work/results.jsonl")" -ne "$dois" ]; then
    echo "run failed (exit $status):" >&2
    tail -5 "$work/stderr.txt" >&2
    exit 1
  fi
}
# The CLI's requests of paper i: its title, its Unpaywall record, its PDF.
paper_urls() {
  local doi=10.5555/ok-$1
  printf '%s\n' "http://127.0.0.1:${ports[0]}/crossref/works/$doi" \
    "http://127.0.0.1:${ports[$((1 % service_hosts))]}/unpaywall/v2/$doi" \
    "http://127.0.0.1:${ports[$((hosts - 1))]}/files/$doi"
}
run_curl() {
  local t i
  for t in $(seq 0 $((threads - 1))); do
    for i in $(seq $((t + 1)) "$threads" "$dois"); do paper_urls "$i"; done |
      sed 's/^/url = /; a output = /dev/null' >"$work/curl_$t.cfg"
    curl -s --fail -K "$work/curl_$t.cfg" &
  done
  wait
}
# Connections opened since the last reset, over all hosts; the request for the figure opened one.
connections_since_reset() { echo $(($(curl -s "$base/connections") - 1)); }

for _ in $(seq "$runs"); do
  rm -rf "$work/out"
  curl -s "$base/reset" >/dev/null
  wall=$(timed run_cli)
  echo "$wall" >>"$work/walls"
  answers=$(curl -s "$base/stats")
  # The request for the answers opened a connection too.
  connections=$(($(connections_since_reset) - 1))
  pauses=$(grep -o '"status":"\(FAIL\|ERROR\)"' "$work/results.jsonl" | wc -l || true)
  curl -s "$base/reset" >/dev/null
  curl_wall=$(timed run_curl)
  echo "$curl_wall" >>"$work/curl_walls"
  curl_connections=$(connections_since_reset)
  if [ "$(curl -s "$base/stats")" -ne "$answers" ]; then
    echo "curl did not get the answers the CLI got" >&2
    exit 1
  fi
  echo "$wall / $curl_wall" | bc -l >>"$work/pair_ratios"
done
wall=$(median <"$work/walls")
curl_wall=$(median <"$work/curl_walls")
ideal=$(echo "($answers * $latency_ms / 1000 + $pauses * $mean_pause) / $threads" | bc -l)
printf '%9s %11s %7s %9s %9s %7s %16s %8s %9s\n' answers connections pauses ideal_s median_s ratio \
  curl_connections curl_s cli/curl
printf '%9d %11d %7d %9.3f %9.3f %7.3f %16d %8.3f %9.3f\n' "$answers" "$connections" "$pauses" \
  "$ideal" "$wall" "$(echo "$wall / $ideal" | bc -l)" "$curl_connections" "$curl_wall" \
  "$(median <"$work/pair_ratios")"
