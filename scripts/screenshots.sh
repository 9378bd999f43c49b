#!/usr/bin/env bash
# Takes the pictures under docs/ in real X windows under a virtual X server: the main window in
# the middle of a run against a local fake of the services (window-dark.png, window-light.png),
# the detail panel showing a record (detail_panel_dark.png, detail_panel_light.png) and the
# dialogs in both themes (settings, plug-in manager, About, usage text), and the results
# table's and the log's context menus (row_menu_*.png, log_menu_*.png).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target window_screenshot detail_panel_shot dialogs_shot context_menu_shot
mkdir -p docs
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1700x1000x24" build/tests/window_screenshot docs
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1500x900x24" build/tests/context_menu_shot docs
for theme in dark light; do
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/tests/ui/detail_panel/detail_panel_shot "$theme" "docs/detail_panel_$theme.png"
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/tests/ui/plugin_dialog/dialogs_shot "$theme" docs
done
ls docs/*.png
