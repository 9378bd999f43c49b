#!/usr/bin/env bash
# Takes docs/run_report.png: a run of vellumark-cli against a local fake of the services
# (tests/tools/report_demo.cpp), its run report, and the page as headless Chromium draws it,
# offline (the page loads nothing; Chromium is kept from the network as well). The window is as
# tall as the whole page, the last rows of the paper table included.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh chromium # draws the page

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target report_demo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
page=$(build/tests/report_demo "$work/run")
echo "report: $(stat -c %s "$page") bytes, table: $(stat -c %s "${page%.html}.csv") bytes"
# Chromium refuses to start as root without --no-sandbox; the users of this script are not root.
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
mkdir -p docs
chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$work/profile" "${sandbox[@]}" \
  --hide-scrollbars --window-size=1200,2650 --screenshot="$PWD/docs/run_report.png" \
  "file://$page" 2>/dev/null
ls -l docs/run_report.png
