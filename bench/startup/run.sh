#!/usr/bin/env bash
# Start-up of the application to its main window shown (first paint done), and its memory once
# idle, against a minimal Qt Widgets program with one empty window, run in turn, run after run;
# medians and their ratios. All run on the offscreen platform with a fresh settings folder. A
# second row runs the empty window at the main window's size (1280 x 820), whose backing store
# is as large as the main window's; a third adds one label with the window's Chinese subtitle
# (Chinese is the default language), the least any window showing that text pays for fonts. The
# target is set against that third one.
#
#   bench/startup/run.sh [BUILD_DIR]   (default: build; builds both programs there)
# Environment: RUNS (9).
set -euo pipefail
export LC_ALL=C QT_QPA_PLATFORM=offscreen
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${RUNS:-9}

cmake --build "$build" --target bench_startup_window bench_startup_empty >/dev/null 2>&1 ||
  { echo "build failed: cmake --build $build" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config VELLUMARK_PLUGIN_DIR=$work/plugins XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# "startup_ms T idle_rss_mib M" of one run; the clock is read just before the program starts.
once() { "$1" "$(date +%s%N)" "${@:2}"; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

: >"$work/window" && : >"$work/empty" && : >"$work/sized" && : >"$work/text"
text="开放获取文献批量下载器"
once "$build/bench/bench_startup_window" >/dev/null # warm-up; also writes the first settings
once "$build/bench/bench_startup_empty" >/dev/null
for _ in $(seq "$runs"); do
  once "$build/bench/bench_startup_window" >>"$work/window"
  once "$build/bench/bench_startup_empty" >>"$work/empty"
  once "$build/bench/bench_startup_empty" 1280 820 >>"$work/sized"
  # (offscreen, a window with a central widget warns that it cannot pass on its size hints)
  once "$build/bench/bench_startup_empty" 1280 820 "$text" >>"$work/text" 2>/dev/null
done
figure() { awk -v f="$2" '{print $f}' "$work/$1" | median; }
w_ms=$(figure window 2); e_ms=$(figure empty 2); s_ms=$(figure sized 2); t_ms=$(figure text 2)
w_mib=$(figure window 4); e_mib=$(figure empty 4); s_mib=$(figure sized 4); t_mib=$(figure text 4)
printf '%-24s %12s %14s\n' program startup_ms idle_rss_mib
printf '%-24s %12.1f %14.1f\n' vellumark "$w_ms" "$w_mib" "empty window" "$e_ms" "$e_mib" \
  "empty window, 1280x820" "$s_ms" "$s_mib" "1280x820, one label" "$t_ms" "$t_mib"
awk -v a="$w_ms" -v b="$e_ms" -v c="$w_mib" -v d="$e_mib" -v e="$s_ms" -v f="$s_mib" \
  -v g="$t_ms" -v h="$t_mib" 'BEGIN {
  printf "against the empty window: start-up %.2f, idle memory %.2f (medians of %d runs)\n",
         a / b, c / d, '"$runs"'
  printf "against the window of the same size: start-up %.2f, idle memory %.2f\n", a / e, c / f
  printf "against it with one label of Chinese: start-up %.2f, idle memory %.2f" \
         " (target <= 3 and <= 1.6)\n", a / g, c / h }'
