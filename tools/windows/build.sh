#!/usr/bin/env bash
# Builds Tavlora Aloha Import for Windows on Debian 12 and packs it:
#
#   bash tools/windows/build.sh
#
# 1. the Windows toolchain (tools/windows/toolchain.sh: MinGW-w64 and the
#    Windows libraries built from Debian's source packages into a cache
#    folder outside the work tree; the first time about an hour, afterwards
#    reused);
# 2. the program, cross-compiled in Release mode into build-windows/;
# 3. the installed folder build-windows/stage/TavloraAlohaImport-<version>/
#    (the programs, the DLLs and plugins they load, 7-Zip, the query files,
#    the Auto-map dictionary and the redirection file);
# 4. build-windows/dist/TavloraAlohaImport-<version>-setup.exe (an NSIS
#    installer for the current user) and the portable
#    build-windows/dist/TavloraAlohaImport-<version>-win64.zip.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

bash tools/windows/toolchain.sh
env_file="${TAI_WINDOWS_CACHE:-$HOME/.cache/tavlora-aloha-import/windows}/current/toolchain.env"
# shellcheck source=/dev/null
. "$env_file"
export TAI_WIN_PREFIX TAI_WIN_RUNTIME_DLL_DIR

# What packing needs besides the toolchain.
bash tools/install-packages.sh nsis zip librsvg2-bin icoutils

build="${TAI_WINDOWS_BUILD:-build-windows}"
jobs=$(nproc 2>/dev/null || echo 2)
# TAI_WINDOWS_TESTS=ON builds the test suite beside the program
# (tools/windows/test.sh); TAI_WINDOWS_CMAKE_ARGS adds settings of its own.
read -r -a extra <<< "${TAI_WINDOWS_CMAKE_ARGS:-}"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$TAI_WIN_TOOLCHAIN_FILE" -DCMAKE_BUILD_TYPE=Release \
  -DTAI_BUILD_TESTS="${TAI_WINDOWS_TESTS:-OFF}" -DTAI_BUILD_BENCH=OFF -DTAI_WIN_PREFIX="$TAI_WIN_PREFIX" \
  -DTAI_WIN_RUNTIME_DLL_DIR="$TAI_WIN_RUNTIME_DLL_DIR" "${extra[@]}" > /dev/null
cmake --build "$build" -j"$jobs"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "build.sh: the program's version is not in $build/CMakeCache.txt" >&2; exit 1; }
file_version="$version.$(sed -n 's/.*kBuildNumber = \([0-9]*\);.*/\1/p' common/base/appinfo.h)"
name="TavloraAlohaImport-$version"
stage="$root/$build/stage/$name"
dist="$root/$build/dist"
rm -rf "$build/stage" "$dist"
mkdir -p "$dist"
cmake --install "$build" --prefix "$stage" --strip > /dev/null

# The uninstaller removes exactly what was installed: file by file, then the
# folders, the deepest first.
{
  echo '!macro RemoveInstalledFiles'
  (cd "$stage" && find . -type f | sed 's|^\./||' | sort) | while IFS= read -r f; do
    echo "  Delete \"\$INSTDIR\\${f//\//\\}\""
  done
  (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while IFS= read -r d; do
    echo "  RMDir \"\$INSTDIR\\${d//\//\\}\""
  done
  echo '!macroend'
} > "$build/stage/uninstall-files.nsh"

makensis -V2 -DVERSION="$version" -DFILEVERSION="$file_version" -DSOURCE="$stage" \
  -DOUTFILE="$dist/$name-setup.exe" desktop/windows/installer.nsi
(cd "$build/stage" && zip -q -r -X "$dist/$name-win64.zip" "$name")

echo "Windows build of Tavlora Aloha Import $version:"
echo "  installer: $dist/$name-setup.exe"
echo "  portable:  $dist/$name-win64.zip"
