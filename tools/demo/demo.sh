# What the demo scripts share (sourced from the repository's root, with
# `root` set to it): building the program, the demo's own folder (removed at
# the end, with the demo's password where the desktop's secret store kept
# it), and the demo payroll server with a redirection file that trusts its
# certificate and keeps the logs in the folder.

# Installs what is needed and builds the program into build/; sets `program`.
demo_build() {
  bash tools/setup-deps.sh
  local jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAI_BUILD_TESTS=OFF -DTAI_BUILD_BENCH=OFF
  cmake --build build -j"$jobs" --target tavlora-aloha-import
  program="$root/build/app/tavlora-aloha-import"
}

# demo_folder NAME: makes the demo's folder (`demo`), removed when the script ends.
demo_folder() {
  demo=$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")
  server_pid=""
  port=""
  trap demo_cleanup EXIT
}

demo_cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  # The demo's password, where the desktop's secret store kept it.
  if [ -n "$port" ] && command -v secret-tool >/dev/null; then
    timeout 5 secret-tool clear user "demo@127.0.0.1:$port" server tavlora-aloha-import 2>/dev/null || true
  fi
  rm -rf "$demo"
}

# demo_start_server [OPTION...]: starts the demo payroll server on loopback
# with the options, waits until it is ready, sets `port` and `ca`, and
# writes the demo folder's redirection file (read before the one beside
# the program).
demo_start_server() {
  python3 tools/demo_payroll_server.py --port 0 "$@" > "$demo/server.out" 2>&1 &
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
  echo "listening on 127.0.0.1:$port"
  cat > "$demo/tavlora-aloha-import.red" <<RED
[Directories]
Queries=$root/queries
LogArchives=$demo/archives
[Filenames]
Log=$demo/tavlora-aloha-import.log
SevenZipDll=/usr/bin/7zz
Certificate=
TrustedRoots=$ca
RED
}
