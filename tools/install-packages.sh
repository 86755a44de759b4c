#!/usr/bin/env bash
# Installs those of the given Debian packages that are not installed yet:
#
#   bash tools/install-packages.sh PACKAGE...
#
# Does nothing (and asks apt nothing) when every one is there.
#
# Another program may hold the package manager's lock for minutes (on a fresh
# machine the automatic updates often do): apt-get then fails at once with
# "Could not get lock ..." or "Unable to acquire the dpkg frontend lock". Each
# apt-get here waits for the lock instead, saying so once, up to
# TAI_PACKAGE_LOCK_WAIT seconds (30 minutes), trying again every
# TAI_PACKAGE_LOCK_POLL seconds (5). apt-get install waits for the dpkg lock
# itself once told to (DPkg::Lock::Timeout); apt-get update (apt 2.6) does
# not for the lock of its lists, so it is tried again. apt-get runs with
# English messages (LC_ALL=C.UTF-8), whose lock errors are recognised.
set -euo pipefail

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

lock_wait=${TAI_PACKAGE_LOCK_WAIT:-1800}
lock_poll=${TAI_PACKAGE_LOCK_POLL:-5}
lock_deadline=$((SECONDS + lock_wait))
lock_said=""
if [ "$lock_wait" -eq 60 ]; then lock_wait_text="1 minute"
elif [ $((lock_wait % 60)) -eq 0 ]; then lock_wait_text="$((lock_wait / 60)) minutes"
else lock_wait_text="$lock_wait seconds"; fi

# The line of apt's errors that says another program holds a lock; none when
# apt failed for another reason ("Could not open lock file ... are you
# root?", for one, is a missing permission, not a lock held).
lock_error() {
  grep -m1 -E 'Could not get lock|Unable to acquire the dpkg frontend lock.*another process' "$1" |
    sed 's/^E: //' || true
}

# apt-get with the arguments, as root and without questions; while it fails
# because another program holds the package manager's lock, waits and tries
# again until the deadline.
apt_get() {
  local errors status held timeout=()
  errors=$(mktemp)
  while :; do
    status=0
    $sudo env LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive apt-get "${timeout[@]}" "$@" 2>"$errors" || status=$?
    held=""
    [ "$status" -eq 0 ] || held=$(lock_error "$errors")
    if [ -z "$held" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return "$status"
    fi
    if [ "$SECONDS" -ge "$lock_deadline" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      echo "install-packages: error: another program still holds the package manager's lock after" \
        "$lock_wait_text ($held). Run this again once that program is done." >&2
      return 1
    fi
    if [ -z "$lock_said" ]; then
      echo "Waiting for the package manager: another program holds its lock (on a fresh machine, often the" \
        "automatic updates): $held. Waiting up to $lock_wait_text..." >&2
      lock_said=1
    fi
    sleep "$lock_poll"
    # apt-get install waits for the dpkg lock itself for the time that is left.
    timeout=(-o "DPkg::Lock::Timeout=$((lock_deadline - SECONDS > 0 ? lock_deadline - SECONDS : 1))")
  done
}

echo "Installing: ${missing[*]}"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
