#!/usr/bin/env bash
# The Aloha-load and conversion benchmarks built for Linux and for Windows
# from the same code with the same compiler family (GCC 12 / MinGW-w64 GCC 12)
# and run one after the other on this machine, the Windows build under Wine:
#
#   bash tools/windows/bench.sh
#
# Prints each benchmark's time on both and the ratio Windows / Linux; the
# target is at most 1.5. Each benchmark has an allocator floor beside it (the
# same work's allocations made and freed alone, bench/allocationfloor.h), and
# the ratio of the time beyond it is printed too. Needs the Windows toolchain
# (tools/windows/build.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."

bash tools/setup-deps.sh
env_file="${TAI_WINDOWS_CACHE:-$HOME/.cache/tavlora-aloha-import/windows}/current/toolchain.env"
[ -f "$env_file" ] || { echo "bench.sh: no Windows toolchain; build it with: bash tools/windows/build.sh" >&2; exit 1; }
# shellcheck source=/dev/null
. "$env_file"

jobs=$(nproc 2>/dev/null || echo 2)
benches=(bench_alohaparser bench_alohaconversion)
# The Release builds tools/windows/test.sh makes (the Linux program's and the
# Windows one), with the benchmarks added.
linux=build-windows-test/linux
windows=${TAI_WINDOWS_BUILD:-build-windows}
cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=Release -DTAI_BUILD_TESTS=OFF -DTAI_BUILD_BENCH=ON > /dev/null
cmake --build "$linux" --target "${benches[@]}" -j"$jobs"
cmake -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$TAI_WIN_TOOLCHAIN_FILE" -DCMAKE_BUILD_TYPE=Release \
  -DTAI_BUILD_BENCH=ON -DTAI_WIN_PREFIX="$TAI_WIN_PREFIX" -DTAI_WIN_RUNTIME_DLL_DIR="$TAI_WIN_RUNTIME_DLL_DIR" > /dev/null
cmake --build "$windows" --target "${benches[@]}" -j"$jobs"

out=build-windows-bench
mkdir -p "$out"
# A Wine prefix (and X server) of the benchmark's own.
export TAI_WINEPREFIX="$(pwd)/$out/wineprefix"
"$TAI_WIN_WINE_RUN" --init
for b in "${benches[@]}"; do
  "$linux/bench/$b" --benchmark_format=json > "$out/$b.linux.json"
  "$TAI_WIN_WINE_RUN" "$windows/bench/$b.exe" --benchmark_format=json > "$out/$b.windows.json"
done
"$TAI_WIN_WINE_RUN" --stop || true

python3 - "$out" "${benches[@]}" <<'PY'
import json, sys
out, benches = sys.argv[1], sys.argv[2:]
worst = worst_beyond = 0.0
print(f"{'benchmark':<52} {'Linux ms':>9} {'Wine ms':>9} {'ratio':>6}")
for b in benches:
    linux = {r["name"]: r for r in json.load(open(f"{out}/{b}.linux.json"))["benchmarks"]}
    windows = {r["name"]: r for r in json.load(open(f"{out}/{b}.windows.json"))["benchmarks"]}
    for name, l in linux.items():
        w = windows[name]
        ratio = w["real_time"] / l["real_time"]
        print(f"{name:<52} {l['real_time']:>9.1f} {w['real_time']:>9.1f} {ratio:>6.2f}")
        if "AllocatorFloor" in name:
            continue
        worst = max(worst, ratio)
        # The same work's allocations alone: what lies beyond the allocator.
        base, arg = name.split("/", 1)
        floor = f"{base}AllocatorFloor/{arg}"
        if floor in linux and floor in windows:
            lf, wf = linux[floor]["real_time"], windows[floor]["real_time"]
            beyond = (w["real_time"] - wf) / max(l["real_time"] - lf, 1e-9)
            worst_beyond = max(worst_beyond, beyond)
            print(f"{'  beyond the allocator':<52} {l['real_time'] - lf:>9.1f} {w['real_time'] - wf:>9.1f} {beyond:>6.2f}")
print(f"worst ratio {worst:.2f}; beyond the allocator {worst_beyond:.2f} (target: at most 1.5)")
PY
