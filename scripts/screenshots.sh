#!/usr/bin/env bash
# Screenshots of the detail panel in both themes, in a real X window under Xvfb, into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target detail_panel_shot
mkdir -p docs
for theme in dark light; do
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/tests/ui/detail_panel/detail_panel_shot "$theme" "docs/detail_panel_$theme.png"
done
echo "docs/detail_panel_dark.png docs/detail_panel_light.png"
