#!/bin/sh
# Runs a Python test peer for a Windows test program under Wine, which can
# start a program of the host but cannot read its output or close its input:
# they go through files in a folder of the host instead.
#
#   peerlauncher.sh FOLDER PYTHON SCRIPT [ARGUMENTS...]
#
# The peer's standard output goes to FOLDER/out (where it prints its PORT,
# CA, CLIENT and READY lines) and its errors to FOLDER/err; its standard
# input stays open until FOLDER/stop appears, then closes, so that the peer
# stops as it does under the Linux tests. FOLDER/done appears when it has
# ended. Two minutes after the peer's own lifetime at the latest, it stops.
set -u
# Nothing of the Windows program's own: Wine hands this script the program's
# standard error whatever the program asked for, and a parent reading that
# program's output would wait for this script's end.
exec < /dev/null > /dev/null 2>&1
folder=$1
shift
mkfifo "$folder/in" || exit 1
"$@" < "$folder/in" > "$folder/out" 2> "$folder/err" &
peer=$!
exec 3> "$folder/in"
# Both ends are open: the pipe's name goes, so that nothing on the Windows
# side ever opens it (Wine would wait there for a writer).
rm -f "$folder/in"
waited=0
while [ ! -e "$folder/stop" ] && [ "$waited" -lt 4200 ] && kill -0 "$peer" 2>/dev/null; do
  sleep 0.1
  waited=$((waited + 1))
done
exec 3>&-
wait "$peer"
touch "$folder/done"
