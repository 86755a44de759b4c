# What the installation tests share, sourced by them with the arguments
# BUILD_DIR SOURCE_DIR: sets build, source and tmp (a temporary folder of this
# test, removed when it ends) and defines
#   check_installed_files ROOT   the files of an installation under ROOT (a prefix)
#   check_installed_program EXE SAMPLE
#                                the program EXE, started from a folder without a
#                                redirection file, checks SAMPLE and writes its
#                                user log where its installed redirection file says
set -euo pipefail
build=$1
source=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tai-install-test-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

check_installed_files() {
  local root=$1 f
  for f in bin/tavlora-aloha-import \
           share/tavlora-aloha-import/tavlora-aloha-import.red \
           share/tavlora-aloha-import/queries/TMP_CO.rwq \
           share/applications/tavlora-aloha-import.desktop \
           share/icons/hicolor/scalable/apps/tavlora-aloha-import.svg; do
    [ -f "$root/$f" ] || fail "$root/$f is missing"
  done
  [ -x "$root/bin/tavlora-aloha-import" ] || fail "the program is not executable"
  [ ! -e "$root/bin/tavlora-aloha-import.red" ] || fail "a redirection file beside the program"
  grep -q '^Queries=%ThisDir%/queries$' "$root/share/tavlora-aloha-import/tavlora-aloha-import.red" ||
    fail "the installed redirection file does not name the queries beside it"
  desktop-file-validate "$root/share/applications/tavlora-aloha-import.desktop" ||
    fail "the desktop entry is not valid"
  grep -q '^Exec=tavlora-aloha-import$' "$root/share/applications/tavlora-aloha-import.desktop" ||
    fail "the desktop entry does not start the program"
  grep -q '^Icon=tavlora-aloha-import$' "$root/share/applications/tavlora-aloha-import.desktop" ||
    fail "the desktop entry does not name the icon"
}

check_installed_program() {
  local exe=$1 sample=$2 run out status=0 logged=no
  run=$(mktemp -d "$tmp/run-XXXXXX")
  mkdir "$run/work"
  out=$(cd "$run/work" && XDG_DATA_HOME="$run/data" XDG_CONFIG_HOME="$run/config" \
        "$exe" check "$sample" 2>&1) || status=$?
  [ -f "$run/data/tavlora-aloha-import/tavlora-aloha-import.log" ] && logged=yes
  echo "$out"
  [ "$status" -eq 0 ] || fail "check exited with status $status"
  grep -q 'extpay.101: company "101", batch "01", 14 records' <<<"$out" || fail "check did not report the sample"
  [ "$logged" = yes ] || fail "no user log where the installed redirection file puts it"
}
