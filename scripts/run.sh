#!/usr/bin/env bash
# Builds Vellumark and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [ -x build/src/app/vellumark ]; then
  exec build/src/app/vellumark "$@"
fi
echo "The window is not built yet; starting the command-line front end instead." >&2
exec build/src/cli/vellumark-cli "${@:---help}"
