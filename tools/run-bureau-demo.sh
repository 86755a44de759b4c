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

bash tools/setup-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAI_BUILD_TESTS=OFF -DTAI_BUILD_BENCH=OFF
cmake --build build -j"$jobs" --target tavlora-aloha-import
program="$root/build/app/tavlora-aloha-import"

# The demo's folder holds its redirection file, settings, logs and journal.
demo=$(mktemp -d "${TMPDIR:-/tmp}/tavlora-bureau-demo-XXXXXX")
server_pid=""
port=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  # The demo's password, where the desktop's secret store kept it.
  if [ -n "$port" ] && command -v secret-tool >/dev/null; then
    timeout 5 secret-tool clear user "demo@127.0.0.1:$port" server tavlora-aloha-import 2>/dev/null || true
  fi
  rm -rf "$demo"
}
trap cleanup EXIT

echo "== Starting the demo payroll server with one bureau client"
python3 tools/demo_payroll_server.py --port 0 --bureau 1 --lifetime 3600 > "$demo/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  grep -q '^READY' "$demo/server.out" 2>/dev/null && break
  sleep 0.1
done
port=$(awk '/^PORT /{print $2}' "$demo/server.out")
ca=$(awk '/^CA /{print $2}' "$demo/server.out")
if [ -z "$port" ] || [ -z "$ca" ]; then
  cat "$demo/server.out"
  echo "the demo payroll server did not start" >&2
  exit 1
fi
cat > "$demo/tavlora-aloha-import.red" <<RED
[Directories]
Queries=$root/queries
LogArchives=$demo/archives
[Filenames]
Log=$demo/tavlora-aloha-import.log
Certificate=
TrustedRoots=$ca
RED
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
