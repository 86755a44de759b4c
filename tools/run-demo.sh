#!/usr/bin/env bash
# Installs the dependencies, builds the program, starts the demo payroll
# server on loopback and runs the program's main job against it: the sample
# Aloha export files checked, the demo company's connection settings and
# mappings stored (in a settings folder of the demo's own), then, where a
# display exists, the program's window opened on those settings; without a
# display the week's file is imported into a payroll batch from the command
# line, with the server's answer printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

source tools/demo/demo.sh
demo_build
# A working folder for the demo: its own redirection file trusts the demo
# server's certificate and keeps the logs inside the folder.
demo_folder tavlora-demo-run

echo "== Checking the sample Aloha export files"
"$program" check samples/extpay*

echo
echo "== Starting the demo payroll server"
demo_start_server --lifetime 14400

echo
echo "== Clients and companies on the demo payroll server (user demo)"
(cd "$demo" && echo demo | "$program" companies --server "127.0.0.1:$port" --user demo --password-stdin)

# The settings and the import journal of the demo live in the demo folder,
# not in the user's: each demo imports into a fresh demo server.
export XDG_CONFIG_HOME="$demo/config"
export XDG_DATA_HOME="$demo/data"

echo
echo "== Storing the connection settings and the mappings of company 101"
(cd "$demo" && echo demo | "$program" demo-setup --server "127.0.0.1:$port" --user demo --password-stdin \
   --client HERON --company 101 "$root/samples/extpay.101")

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cp samples/extpay* "$demo/"
  echo
  echo "== Opening the window on the demo payroll server"
  echo "Press \"Get Tavlora data\", then \"Open Aloha files\" and choose extpay.101 (the dialog opens in"
  echo "the demo folder), choose payroll 12/13/2024 and batch 2 on the \"Import\" page and press"
  echo "\"Import timeclock data\". The mappings of company 101 are stored already (the password, demo, too"
  echo "where the desktop has a secret store). Close the window to end the demo."
  (cd "$demo" && "$program")
else
  echo
  echo "== Importing samples/extpay.101 into batch 2 of company 101 (no display: from the command line)"
  # Without a secret store on this machine demo-setup kept no password: the
  # import reads it from standard input then.
  (cd "$demo" && echo demo | "$program" import --password-stdin --client HERON --company 101 --batch 2 \
     "$root/samples/extpay.101")
fi
