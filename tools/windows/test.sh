#!/usr/bin/env bash
# Cross-builds the test suite for Windows and runs it under Wine through CTest:
#
#   bash tools/windows/test.sh [CTEST ARGUMENTS...]
#
# First a Linux build of the program (or the one $TAI_LINUX_PROGRAM names),
# whose import the installed Windows program's must equal byte for byte
# (tests/windows/endtoend.sh); then
# tools/windows/build.sh with the test suite (the toolchain, the program, the
# tests, the installer and the zip, all in build-windows/). The tests run
# under Wine (CMAKE_CROSSCOMPILING_EMULATOR: the toolchain's wine-run.sh, with
# WINEDEBUG=-all, a Wine prefix of the suite's own and an X server of its
# own), their windows on Wine's "windows" platform. What needs Linux (the
# Secret Service, the X11 titles, the Debian package) is not built for
# Windows; test cases that drive a POSIX shell say "Linux only" and skip.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash tools/setup-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
# TAI_LINUX_PROGRAM names a Linux build of the program made before (CI
# gives the one its Linux tests built); otherwise a Release build is made.
linux_program="${TAI_LINUX_PROGRAM:-}"
if [ -z "$linux_program" ]; then
  linux=build-windows-test/linux
  cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=Release -DTAI_BUILD_TESTS=OFF -DTAI_BUILD_BENCH=OFF > /dev/null
  cmake --build "$linux" --target tavlora-aloha-import -j"$jobs"
  linux_program="$(pwd)/$linux/app/tavlora-aloha-import"
fi

TAI_WINDOWS_TESTS=ON TAI_WINDOWS_CMAKE_ARGS="-DTAI_LINUX_PROGRAM=$linux_program" \
  bash tools/windows/build.sh
env_file="${TAI_WINDOWS_CACHE:-$HOME/.cache/tavlora-aloha-import/windows}/current/toolchain.env"
# shellcheck source=/dev/null
. "$env_file"

"$TAI_WIN_WINE_RUN" --init
cd "${TAI_WINDOWS_BUILD:-build-windows}"
status=0
# Two test programs a core: under Wine they wait (for Wine's server, the
# peers, the X server) more than they compute. Under that load Wine now and
# then fails to start a test program at all (it ends within a few
# hundredths of a second without a line of output, a different program each
# time): a test that fails is run once more, and fails the suite only when
# it fails again.
ctest --output-on-failure -j"$((jobs * 2))" --timeout 600 --repeat until-pass:2 "$@" || status=$?
"$TAI_WIN_WINE_RUN" --stop || true
exit $status
