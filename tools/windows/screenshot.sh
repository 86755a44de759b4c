#!/usr/bin/env bash
# The main window of the Windows program as Windows users see it, under Wine
# on an X server of its own: docs/screenshots/windows-main.png.
#
#   bash tools/windows/screenshot.sh
#
# The program of build-windows/stage (tools/windows/build.sh) runs in a Wine
# prefix of its own with the demo company's settings in the registry, against
# the demo payroll server; its window is captured with the frame Wine draws.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

bash tools/install-packages.sh imagemagick x11-utils
env_file="${TAI_WINDOWS_CACHE:-$HOME/.cache/tavlora-aloha-import/windows}/current/toolchain.env"
# shellcheck source=/dev/null
. "$env_file"
program=$(ls -d "$root"/build-windows/stage/TavloraAlohaImport-*/tavlora-aloha-import.exe | head -1)
[ -f "$program" ] || { echo "screenshot.sh: build the program first: bash tools/windows/build.sh" >&2; exit 1; }

work=$(mktemp -d /tmp/tai-win-shot-XXXXXX)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  TAI_WINEPREFIX="$work/prefix" "$TAI_WIN_WINE_RUN" --stop > /dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
export TAI_WINEPREFIX="$work/prefix"
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

python3 tools/demo_payroll_server.py --port 0 --lifetime 600 > "$work/server.out" 2>&1 < /dev/null &
server=$!
for _ in $(seq 1 100); do grep -q '^READY' "$work/server.out" && break; sleep 0.1; done
port=$(sed -n 's/^PORT //p' "$work/server.out")
ca=$(sed -n 's/^CA //p' "$work/server.out")

unset DISPLAY
"$TAI_WIN_WINE_RUN" --init
read -r display _ < "$work/prefix.xvfb"
export DISPLAY=":$display"
sed "s/@PORT@/$(printf '%08x' "$port")/" tests/windows/data/earlier-installation.reg.in > "$work/demo.reg"
"$TAI_WIN_WINE_RUN" regedit.exe /S "$(winpath "$work/demo.reg")"
mkdir -p "$work/Heron Grill"
cp samples/extpay.101 "$work/Heron Grill/"
printf '[Directories]\r\nQueries=%s\r\n[Filenames]\r\nLog=%%LocalAppDataDir%%\\tavlora-aloha-import\\tavlora-aloha-import.log\r\nCertificate=\r\nTrustedRoots=%s\r\n' \
  "$(winpath "$(dirname "$program")/queries")" "$(winpath "$ca")" > "$work/Heron Grill/tavlora-aloha-import.red"

# FreeType draws the text: Wine's GDI leaves the text of input fields
# undrawn under Qt's default font engine (Windows draws it).
(cd "$work/Heron Grill" && QT_QPA_PLATFORM=windows:fontengine=freetype exec "$TAI_WIN_WINE_RUN" "$program") \
  > "$work/program.out" 2>&1 &
window=""
for _ in $(seq 1 120); do
  window=$(xwininfo -root -tree 2>/dev/null | grep '"Tavlora Aloha Import' | grep -v '"Tavlora Aloha Import": ("' | awk '{print $1}' | head -1 || true)
  [ -z "$window" ] && window=$(xwininfo -root -tree 2>/dev/null | grep 'Tavlora Aloha Import' | awk '{print $1}' | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || { cat "$work/program.out" >&2; echo "screenshot.sh: the window did not show" >&2; exit 1; }
sleep 15  # the window reads its settings and paints
mkdir -p docs/screenshots
import -display "$DISPLAY" -window "$window" -frame docs/screenshots/windows-main.png
echo "docs/screenshots/windows-main.png"
