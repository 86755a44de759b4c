#!/usr/bin/env bash
# Installs the dependencies, builds the program and runs it on the sample
# Aloha export files.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAI_BUILD_TESTS=OFF -DTAI_BUILD_BENCH=OFF
cmake --build build -j"$jobs" --target tavlora-aloha-import
./build/app/tavlora-aloha-import check samples/extpay*
