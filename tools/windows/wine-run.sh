#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine; CTest's cross-compiling emulator.
#
#   wine-run.sh PROGRAM.exe [ARGUMENTS...]   run it, with the program's exit code
#   wine-run.sh --init                       only create the Wine prefix (and the X server);
#                                            its wineserver then stays until --stop
#   wine-run.sh --stop                       end this prefix's wineserver and our own Xvfb
#
# The program finds its DLLs (Qt, libcurl, libxml2, libcrypto and MinGW's runtime) through
# WINEPATH, which holds the toolchain prefix's bin folder and the MinGW runtime folder.
# Wine runs quietly (WINEDEBUG=-all) in a prefix of the test suite's own, made on first use.
# Wine needs an X display: $DISPLAY when set, otherwise an Xvfb of our own, started once
# and reused by later runs until --stop.
#
# Settings (environment):
#   TAI_WINDOWS_ENV  the toolchain's toolchain.env (default: the one beside this script,
#                    else the current toolchain in the cache folder)
#   TAI_WINEPREFIX   the Wine prefix (default: wineprefix in the toolchain's cache folder)
#   TAI_WINEDEBUG    WINEDEBUG for a run that should say more (default -all)
#   TAI_XVFB_DISPLAY display number of our own Xvfb (default 87)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
env_file="${TAI_WINDOWS_ENV:-}"
if [ -z "$env_file" ]; then
  if [ -f "$here/toolchain.env" ]; then
    env_file="$here/toolchain.env"
  else
    env_file="${TAI_WINDOWS_CACHE:-$HOME/.cache/tavlora-aloha-import/windows}/current/toolchain.env"
  fi
fi
[ -f "$env_file" ] || { echo "wine-run.sh: $env_file not found; run tools/windows/toolchain.sh first" >&2; exit 127; }
# shellcheck source=/dev/null
. "$env_file"

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
[ -x "$wine" ] || { echo "wine-run.sh: $wine not found (Debian package wine64)" >&2; exit 127; }

export WINEPREFIX="${TAI_WINEPREFIX:-$TAI_WIN_WINEPREFIX}"
export WINEDEBUG="${TAI_WINEDEBUG:--all}"
# No Mono or Gecko installer dialogs, no menu entries or file associations on the host.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

# Under Wine a console program has no console window, so Qt would send its warnings to
# OutputDebugString, where nobody sees them: they go to standard error instead.
export QT_FORCE_STDERR_LOGGING="${QT_FORCE_STDERR_LOGGING:-1}"
# On Windows the offscreen platform reads fonts from a folder (none is deployed with Qt):
# the tests get the build machine's DejaVu fonts.
dejavu=/usr/share/fonts/truetype/dejavu
if [ -z "${QT_QPA_FONTDIR:-}" ] && [ -d "$dejavu" ]; then
  export QT_QPA_FONTDIR="Z:${dejavu//\//\\}"
fi
# Wine hands no QT_* variable of the host to a Windows program (they are meant for the
# host's Qt); WINEQT_NAME reaches the program as QT_NAME. Each QT_* setting of the caller
# (CTest's ENVIRONMENT, QT_QPA_PLATFORM=offscreen) is passed on that way.
for name in $(compgen -e); do
  case "$name" in
    QT_*)
      wine_name="WINE$name"
      [ -n "${!wine_name+x}" ] || export "$wine_name=${!name}"
      ;;
  esac
done

# Windows form of a host path: Wine's drive Z: is the host's root.
winpath() { local p=$1; echo "Z:${p//\//\\}"; }
dll_path=""
IFS=: read -r -a dll_dirs <<< "$TAI_WIN_DLL_DIRS"
for d in "${dll_dirs[@]}"; do dll_path+="${dll_path:+;}$(winpath "$d")"; done
export WINEPATH="$dll_path${WINEPATH:+;$WINEPATH}"

mkdir -p "$(dirname "$WINEPREFIX")"
lock="$WINEPREFIX.lock"
xvfb_state="$WINEPREFIX.xvfb"

stop() {
  rm -f "$WINEPREFIX.persistent"
  if [ -d "$WINEPREFIX" ]; then "$wineserver" -k 2>/dev/null || true; fi
  if [ -f "$xvfb_state" ]; then
    local pid disp lock_pid
    read -r disp pid < "$xvfb_state" || true
    # Xvfb writes its process id into its lock file too.
    lock_pid=$(tr -dc '0-9' < "/tmp/.X${disp:-none}-lock" 2>/dev/null || true)
    for p in $pid $lock_pid; do
      if [ "$(cat "/proc/$p/comm" 2>/dev/null)" = Xvfb ]; then kill "$p" 2>/dev/null || true; fi
    done
    rm -f "$xvfb_state"
  fi
}

# Starts our Xvfb, or finds the one started before, and exports DISPLAY.
own_display() {
  local disp pid
  if [ -f "$xvfb_state" ]; then
    read -r disp pid < "$xvfb_state" || true
    if [ -n "${pid:-}" ] && kill -0 "$pid" 2>/dev/null && [ -S "/tmp/.X11-unix/X$disp" ]; then
      export DISPLAY=":$disp"
      return 0
    fi
  fi
  disp="${TAI_XVFB_DISPLAY:-87}"
  while [ -e "/tmp/.X11-unix/X$disp" ] || [ -e "/tmp/.X$disp-lock" ]; do disp=$((disp + 1)); done
  # setsid: the server outlives this run and is shared by the next ones.
  setsid Xvfb ":$disp" -screen 0 1280x1024x24 -nolisten tcp >"$WINEPREFIX.xvfb.log" 2>&1 < /dev/null 9>&- &
  pid=$!
  local i
  for i in $(seq 1 100); do
    [ -S "/tmp/.X11-unix/X$disp" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "wine-run.sh: Xvfb did not start: $(cat "$WINEPREFIX.xvfb.log")" >&2; exit 1; }
    sleep 0.1
  done
  echo "$disp $pid" > "$xvfb_state"
  export DISPLAY=":$disp"
}

case "${1:-}" in
  "") echo "usage: wine-run.sh PROGRAM.exe [ARGUMENTS...] | --init | --stop" >&2; exit 2 ;;
  --stop) stop; exit 0 ;;
esac

# One run at a time sets up the display and the prefix (ctest -j starts several at once).
exec 9>"$lock"
flock 9
if [ -z "${DISPLAY:-}" ]; then own_display; fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot -u >"$WINEPREFIX.init.log" 2>&1 || { cat "$WINEPREFIX.init.log" >&2; exit 1; }
  "$wineserver" -w
fi
# After --init, a wineserver that stays until --stop: one that ends when its
# last program has ended (Wine starts it so) is started anew, with Wine's
# services, for every program of a test suite, and refuses a program that
# starts while it ends ("wine client error: ... Connection reset by peer").
# Starting one fails harmlessly while one runs.
if [ "$1" = --init ]; then touch "$WINEPREFIX.persistent"; fi
if [ -f "$WINEPREFIX.persistent" ]; then "$wineserver" -p 2>/dev/null || true; fi
if [ "$1" = --init ]; then
  # Wine's services start with the first program and inherit its standard
  # handles: started here, they hold /dev/null, not the output of a test
  # whose end CTest would otherwise wait for until they stop.
  "$wine" cmd.exe /c exit 0 < /dev/null > /dev/null 2>&1 9>&- || true
  # The desktop's process (explorer.exe /desktop) likewise: started by a
  # program's first window it holds that program's output, and it ends with
  # the last program that has windows. Started here it stays until --stop.
  setsid "$wine" explorer.exe /desktop < /dev/null > /dev/null 2>&1 9>&- &
fi
flock -u 9
exec 9>&-

[ "$1" = --init ] && exit 0
exec "$wine" "$@"
