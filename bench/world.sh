# The benchmarks' fake world, sourced by their scripts once they have set `server` (the built
# fake world). It makes the scratch folder `work`, removed with the world stopped when the
# script ends.
work=$(mktemp -d "${TMPDIR:-/tmp}/vellumark-bench.XXXXXX")
trap 'stop_world; rm -rf "$work"' EXIT

# Every service the engine asks, in the order of the settings' "endpoints".
SERVICES=(crossref unpaywall semantic_scholar ncbi europepmc europepmc_site arxiv core oa_works
  doi_resolver doaj openalex)

server_pid=
# Starts the world with the arguments; sets `ports` (one per host) and `base` (the first host).
start_world() {
  "$server" "$@" >"$work/server.out" &
  server_pid=$!
  for _ in $(seq 100); do grep -q '^ports ' "$work/server.out" 2>/dev/null && break; sleep 0.05; done
  read -r -a ports <<<"$(awk '/^ports /{$1 = ""; print}' "$work/server.out")"
  base=http://127.0.0.1:${ports[0]}
}

stop_world() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  server_pid=
}

# The settings' "endpoints" object sending every service to the one host at $base.
endpoints_json() {
  local sep=
  printf '{'
  for s in "${SERVICES[@]}"; do
    printf '%s"%s": "%s/%s"' "$sep" "$s" "$base" "$s"; sep=', '
  done
  printf '}'
}

# The settings file $work/config.json: a contact address, no plug-ins, every service at $base,
# and the settings given as JSON members (such as '"pacing": false').
write_config() {
  printf '{"email": "bench@lab.org", "enabled_plugins": [], %s, "endpoints": %s}\n' "$1" \
    "$(endpoints_json)" >"$work/config.json"
}
