#!/usr/bin/env bash
# A payroll service bureau's run against the demo payroll server: installs
# the dependencies, builds the program, starts the demo server with one
# bureau client besides its own (KOA01, company 401), stores the mappings of
# company 101 and company 401 (in a settings folder of the demo's own), then
# imports the week of both with one command and one login, as the manifest
# samples/bureau-week.csv says: first a preview, then the run with its CSV
# report, then the same run again, which the import journal refuses.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

source tools/demo/demo.sh
demo_build
# The demo's folder holds its redirection file, settings, logs and journal.
demo_folder tavlora-bureau-demo

echo "== Starting the demo payroll server with one bureau client"
demo_start_server --bureau 1 --lifetime 3600
export XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data"

echo
echo "== Storing the mappings of company 101 (client HERON) and company 401 (client KOA01)"
for company in "HERON 101" "KOA01 401"; do
  set -- $company
  (cd "$demo" && echo demo | "$program" demo-setup --server "127.0.0.1:$port" --user demo --password-stdin \
     --client "$1" --company "$2" "$root/samples/extpay.$2")
done

echo
echo "== The manifest samples/bureau-week.csv"
cat samples/bureau-week.csv
echo
echo "== Checking every line first (--preview sends nothing)"
(cd "$demo" && echo demo | "$program" import-all --preview --password-stdin "$root/samples/bureau-week.csv")
echo
echo "== Importing both companies with one login; the summary also goes to report.csv"
(cd "$demo" && echo demo | "$program" import-all --password-stdin --report "$demo/report.csv" \
   "$root/samples/bureau-week.csv")
cat "$demo/report.csv"
echo
echo "== The same run again: the import journal refuses every line (exit status 3), nothing is sent"
status=0
(cd "$demo" && echo demo | "$program" import-all --password-stdin "$root/samples/bureau-week.csv") || status=$?
echo "exit status $status"
