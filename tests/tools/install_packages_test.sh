# tools/install-packages.sh while another program holds the package manager's
# lock, with stand-ins for apt-get, dpkg-query and sudo first on PATH: it says
# once that it waits and why, tries again and goes on; it gives up after its
# limit with a clear message; another failure of apt-get stops it at once.
#
#   bash install_packages_test.sh SOURCE_DIR
set -euo pipefail
script=$1/tools/install-packages.sh
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tai-install-packages-test-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir "$tmp/bin"
# No package is installed.
printf '#!/bin/sh\nexit 1\n' > "$tmp/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' > "$tmp/bin/sudo"
# apt-get fails with $FAKE_ERROR (held-lists, held-frontend, no-permission,
# no-package) for its first $FAKE_FAILURES calls of the command $FAKE_FAILING
# (update or install), as apt 2.6 does; each call is written to $FAKE_LOG.
cat > "$tmp/bin/apt-get" <<'EOF'
#!/bin/bash
command=""
for arg in "$@"; do
  case $arg in update | install) command=$arg ;; esac
done
echo "$command LC_ALL=$LC_ALL DEBIAN_FRONTEND=$DEBIAN_FRONTEND $*" >> "$FAKE_LOG"
calls=$(grep -c "^$command " "$FAKE_LOG")
if [ "$command" = "$FAKE_FAILING" ] && [ "$calls" -le "$FAKE_FAILURES" ]; then
  case $FAKE_ERROR in
    held-lists)
      echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 2360 (unattended-upgr)" >&2
      echo "E: Unable to lock directory /var/lib/apt/lists/" >&2 ;;
    held-frontend)
      echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 2360 (unattended-upgr)" >&2
      echo "N: Be aware that removing the lock file is not a solution and may break your system." >&2
      echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2 ;;
    no-permission)
      echo "E: Could not open lock file /var/lib/dpkg/lock-frontend - open (13: Permission denied)" >&2
      echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), are you root?" >&2 ;;
    no-package)
      echo "E: Unable to locate package no-such-package" >&2 ;;
  esac
  exit 100
fi
EOF
chmod +x "$tmp/bin/"*

waiting='Waiting for the package manager: another program holds its lock (on a fresh machine, often the automatic updates): Could not get lock'

# run NAME FAILING FAILURES ERROR WAIT: the script on two packages; sets
# status, out (standard error and output) and calls (the apt-get calls).
run() {
  local name=$1
  : > "$tmp/$name.log"
  status=0
  out=$(PATH="$tmp/bin:$PATH" FAKE_LOG="$tmp/$name.log" FAKE_FAILING=$2 FAKE_FAILURES=$3 FAKE_ERROR=$4 \
        TAI_PACKAGE_LOCK_WAIT=$5 TAI_PACKAGE_LOCK_POLL=0.2 bash "$script" cmake g++ 2>&1) || status=$?
  calls=$(cat "$tmp/$name.log")
}
count() { printf '%s\n' "$1" | grep -c -F -- "$2" || true; }

# The lists held by the automatic updates for a while: one line, then on.
run lists update 3 held-lists 60
[ "$status" -eq 0 ] || fail "lists: status $status: $out"
[ "$(count "$out" "$waiting /var/lib/apt/lists/lock. It is held by process 2360 (unattended-upgr). Waiting up to 1 minute...")" -eq 1 ] ||
  fail "lists: not one line saying that it waits and why: $out"
[ "$(count "$calls" "update ")" -eq 4 ] || fail "lists: apt-get update not tried again until it ran: $calls"
[ "$(count "$calls" "install ")" -eq 1 ] || fail "lists: apt-get install not run once: $calls"
printf '%s\n' "$calls" | grep -q '^install LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive .*-y -qq --no-install-recommends cmake g++$' ||
  fail "lists: apt-get install not run as it should be: $calls"
printf '%s' "$out" | grep -q "^E: " && fail "lists: apt's errors of the attempts shown: $out"

# The dpkg frontend lock held when the packages are installed: apt-get
# install is told to wait for it itself the next time.
run frontend install 1 held-frontend 1800
[ "$status" -eq 0 ] || fail "frontend: status $status: $out"
[ "$(count "$out" "$waiting /var/lib/dpkg/lock-frontend. It is held by process 2360 (unattended-upgr). Waiting up to 30 minutes...")" -eq 1 ] ||
  fail "frontend: not one line saying that it waits and why: $out"
[ "$(count "$calls" "install ")" -eq 2 ] || fail "frontend: apt-get install not tried again: $calls"
printf '%s\n' "$calls" | tail -1 | grep -q -- '-o DPkg::Lock::Timeout=1[0-9][0-9][0-9] install' ||
  fail "frontend: apt-get install not told to wait for the lock: $calls"

# Held for longer than the limit: a clear error, and apt's own.
run never update 1000 held-lists 2
[ "$status" -eq 1 ] || fail "never: status $status: $out"
[ "$(count "$out" "Waiting for the package manager")" -eq 1 ] || fail "never: not one line saying that it waits: $out"
printf '%s' "$out" | grep -q -F "install-packages: error: another program still holds the package manager's lock after 2 seconds (Could not get lock /var/lib/apt/lists/lock. It is held by process 2360 (unattended-upgr)). Run this again once that program is done." ||
  fail "never: no clear message when it gives up: $out"
printf '%s' "$out" | grep -q -F "E: Unable to lock directory /var/lib/apt/lists/" || fail "never: apt's error not shown: $out"
[ "$(count "$calls" "install ")" -eq 0 ] || fail "never: apt-get install run after apt-get update failed: $calls"

# Other failures are no wait: they stop the script at once with apt's error.
for error in no-permission no-package; do
  run "$error" install 1 "$error" 1800
  [ "$status" -eq 100 ] || fail "$error: status $status: $out"
  printf '%s' "$out" | grep -q "Waiting" && fail "$error: waited: $out"
  printf '%s' "$out" | grep -q "^E: " || fail "$error: apt's error not shown: $out"
  [ "$(count "$calls" "install ")" -eq 1 ] || fail "$error: apt-get install tried again: $calls"
done
echo "install-packages waits for the package manager's lock"
