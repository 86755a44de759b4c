#!/usr/bin/env bash
# Renders each page of the window offscreen into docs/screenshots/*.png:
# installs what is needed, builds the renderer if needed, and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j"$jobs" --target tai-screenshots
QT_QPA_PLATFORM=offscreen build/tools/screenshots/tai-screenshots docs/screenshots
