#!/usr/bin/env bash
# The Windows program as a clerk gets it, under Wine, against the demo payroll
# server over TLS:
#  1. the installer installs silently for the user (files, Start menu entry,
#     uninstaller under the installed apps);
#  2. the settings an earlier Windows installation left in the registry
#     (tests/windows/data/earlier-installation.reg.in: the demo company's
#     connection, options and mappings, numbers left as DWORD values) are
#     loaded, and the installed program checks and imports the sample week
#     from a folder named "Café Nord" with them, trusting the demo's root
#     certificate through TrustedRoots= of its redirection file;
#  3. the timeclock import file the server received is the one the Linux
#     program sends for the same file with the same mappings, byte for byte;
#  4. the program wrote its values as strings (REG_SZ), its log names the
#     folder as it is, and the journal recorded the import;
#  5. the uninstaller removes the program silently and leaves the user's
#     settings, saved password, journal and logs.
#
#   endtoend.sh INSTALLER LINUX_PROGRAM SOURCE_DIR WINE_RUN
set -euo pipefail
installer=$1 linux_program=$2 source=$3 wine_run=$4
work=$(mktemp -d /tmp/tai-win-e2e-XXXXXX)
servers=()
cleanup() {
  for s in "${servers[@]}"; do kill "$s" 2>/dev/null || true; done
  TAI_WINEPREFIX="$work/prefix" "$wine_run" --stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
winpath() { local p=$1; echo "Z:${p//\//\\}"; }
export TAI_WINEPREFIX="$work/prefix"
wine_user="${USER:-$(id -un)}"
wine() { "$wine_run" "$@"; }

# A demo payroll server of its own for each program, recording the imports.
start_server() {
  local name=$1
  mkdir -p "$work/$name"
  python3 "$source/tools/demo_payroll_server.py" --port 0 --lifetime 600 --record-dir "$work/$name/received" \
    > "$work/$name/server.out" 2>&1 < /dev/null &
  servers+=($!)
  for _ in $(seq 1 100); do grep -q '^READY' "$work/$name/server.out" 2>/dev/null && break; sleep 0.1; done
  grep -q '^READY' "$work/$name/server.out" || fail "the demo server did not start: $(cat "$work/$name/server.out")"
}
port_of() { sed -n 's/^PORT //p' "$work/$1/server.out"; }
ca_of() { sed -n 's/^CA //p' "$work/$1/server.out"; }

echo "== Installing silently"
wine "$installer" /S
programs="$TAI_WINEPREFIX/drive_c/users/$wine_user/AppData/Local/Programs/Tavlora Aloha Import"
for f in tavlora-aloha-import.exe tavlora-aloha-import.com Qt6Widgets.dll platforms/qwindows.dll \
         styles/qwindowsvistastyle.dll 7zz.exe tavlora-aloha-import.red automap-words.txt queries uninstall.exe; do
  [ -e "$programs/$f" ] || fail "the installation has no $f"
done
menu="$TAI_WINEPREFIX/drive_c/users/$wine_user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tavlora Aloha Import.lnk"
[ -f "$menu" ] || fail "no Start menu entry"
wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\TavloraAlohaImport' /v DisplayName \
  | grep -q "Tavlora Aloha Import" || fail "the uninstaller is not listed under the installed apps"

echo "== The Linux program's import"
start_server linux
mkdir -p "$work/linux/work"
printf '[Directories]\nQueries=%s/queries\n[Filenames]\nLog=%s/user.log\nCertificate=\nTrustedRoots=%s\n' \
  "$source" "$work/linux" "$(ca_of linux)" > "$work/linux/work/tavlora-aloha-import.red"
(cd "$work/linux/work" &&
  export XDG_CONFIG_HOME="$work/linux/config" XDG_DATA_HOME="$work/linux/data" \
         DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/no-bus &&
  echo demo | "$linux_program" demo-setup --server "127.0.0.1:$(port_of linux)" --user demo --password-stdin \
    --client HERON --company 101 "$source/samples/extpay.101" > /dev/null &&
  echo demo | "$linux_program" import --client HERON --company 101 --batch 2 --yes --password-stdin \
    "$source/samples/extpay.101") || fail "the Linux program's import"

echo "== The Windows program's import, with an earlier installation's settings, from \"Café Nord\""
start_server windows
port=$(port_of windows)
sed "s/@PORT@/$(printf '%08x' "$port")/" "$source/tests/windows/data/earlier-installation.reg.in" > "$work/earlier.reg"
wine regedit.exe /S "$(winpath "$work/earlier.reg")"
cafe="$work/Café Nord"
mkdir -p "$cafe"
cp "$source/samples/extpay.101" "$cafe/"
{
  printf '[Directories]\r\nQueries=%s\\queries\r\nLogArchives=%%LocalAppDataDir%%\\tavlora-aloha-import\\archives\r\n' \
    "$(winpath "$programs")"
  printf '[Filenames]\r\nLog=%%LocalAppDataDir%%\\tavlora-aloha-import\\tavlora-aloha-import.log\r\n'
  printf 'SevenZipDll=%s\\7zz.exe\r\nCertificate=\r\nTrustedRoots=%s\r\n' "$(winpath "$programs")" \
    "$(winpath "$(ca_of windows)")"
} > "$cafe/tavlora-aloha-import.red"
week="$(winpath "$cafe/extpay.101")"
checked=$(cd "$cafe" && wine "$programs/tavlora-aloha-import.com" check "$week")
echo "$checked"
echo "$checked" | grep -q "Café Nord.extpay.101: company \"101\", batch \"01\", 14 records" || fail "check in Café Nord"
(cd "$cafe" && echo demo | wine "$programs/tavlora-aloha-import.com" import --client HERON --company 101 --batch 2 \
  --yes --password-stdin "$week") || fail "the Windows program's import"

echo "== The server received the same timeclock import file from both"
linux_file="$work/linux/received/import-0001.dat"
windows_file="$work/windows/received/import-0001.dat"
[ -f "$linux_file" ] && [ -f "$windows_file" ] || fail "an import was not received"
cmp "$linux_file" "$windows_file" || fail "the Windows program sent another file than the Linux program"
echo "equal: $(wc -c < "$windows_file") bytes"

echo "== What the Windows program left"
options=$(wine reg query 'HKCU\Software\Quenvale\tavlora-aloha-import\PerClientSettings\1\PerCompanySettings\1\AlohaOptions')
echo "$options" | grep -q "Summarize *REG_SZ *0" || fail "the options are not written as strings: $options"
local_data="$TAI_WINEPREFIX/drive_c/users/$wine_user/AppData/Local/tavlora-aloha-import"
grep -q "Café Nord" "$local_data/tavlora-aloha-import.log" || fail "the log does not name the folder as it is"
grep -q '^TAIJ1 answer ' "$local_data/imports.journal" || fail "the journal has no answer"

echo "== Uninstalling silently"
# The uninstaller copies itself away and runs from there: wait until every
# program of the prefix has ended.
wine "$programs/uninstall.exe" /S
WINEPREFIX="$TAI_WINEPREFIX" /usr/lib/wine/wineserver64 -w 2>/dev/null || WINEPREFIX="$TAI_WINEPREFIX" /usr/lib/wine/wineserver -w
[ ! -e "$programs/tavlora-aloha-import.exe" ] || fail "the program is still installed"
[ ! -e "$programs" ] || fail "the program's folder is still there: $(ls -A "$programs")"
[ ! -e "$menu" ] || fail "the Start menu entry is still there"
if wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\TavloraAlohaImport' >/dev/null 2>&1; then
  fail "the uninstaller is still listed"
fi
wine reg query 'HKCU\Software\Quenvale\tavlora-aloha-import\TavloraConnection' >/dev/null || fail "the settings went"
[ -f "$local_data/imports.journal" ] && [ -f "$local_data/tavlora-aloha-import.log" ] || fail "the journal or log went"
echo "PASSED"
