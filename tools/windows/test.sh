#!/usr/bin/env bash
# Cross-builds the test suite for Windows and runs it under Wine through CTest:
#
#   bash tools/windows/test.sh [CTEST ARGUMENTS...]
#
# First tools/windows/build.sh (the toolchain, the program, the installer and
# the zip), and a Linux build of the program, whose import the installed
# Windows program's must equal byte for byte (tests/windows/endtoend.sh).
# The tests run under Wine (CMAKE_CROSSCOMPILING_EMULATOR: the toolchain's
# wine-run.sh, with WINEDEBUG=-all, a Wine prefix of the suite's own and an
# X server of its own), their windows on Wine's "windows" platform. What needs
# Linux (the Secret Service, the X11 titles, the Debian package, the tests
# that drive the program through a POSIX shell) is not built for Windows.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash tools/windows/build.sh
bash tools/setup-deps.sh
env_file="${TAI_WINDOWS_CACHE:-$HOME/.cache/tavlora-aloha-import/windows}/current/toolchain.env"
# shellcheck source=/dev/null
. "$env_file"

jobs=$(nproc 2>/dev/null || echo 2)
linux=build-windows-test/linux
windows=build-windows-test/windows
cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=Release -DTAI_BUILD_TESTS=OFF -DTAI_BUILD_BENCH=OFF > /dev/null
cmake --build "$linux" --target tavlora-aloha-import -j"$jobs"

installer=$(ls "$(pwd)"/build-windows/dist/TavloraAlohaImport-*-setup.exe)
cmake -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$TAI_WIN_TOOLCHAIN_FILE" -DCMAKE_BUILD_TYPE=Release \
  -DTAI_BUILD_BENCH=OFF -DTAI_WIN_PREFIX="$TAI_WIN_PREFIX" -DTAI_WIN_RUNTIME_DLL_DIR="$TAI_WIN_RUNTIME_DLL_DIR" \
  -DTAI_WINDOWS_INSTALLER="$installer" -DTAI_LINUX_PROGRAM="$(pwd)/$linux/app/tavlora-aloha-import" > /dev/null
cmake --build "$windows" -j"$jobs"

"$TAI_WIN_WINE_RUN" --init
cd "$windows"
status=0
ctest --output-on-failure -j"$jobs" --timeout 600 "$@" || status=$?
"$TAI_WIN_WINE_RUN" --stop || true
exit $status
