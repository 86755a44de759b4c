#!/usr/bin/env bash
# Cross-builds the programs of this folder with the Windows toolchain and runs them under
# Wine (called by `tools/windows/toolchain.sh --check`):
#   - CTest through the toolchain's emulator: a window on the `windows` platform with the
#     windowsvista style and the registry, GoogleTest (cases found at build time under
#     Wine), a QtTest case on the offscreen platform, the client's libraries, a benchmark;
#   - an HTTPS request through Schannel to a TLS server on loopback whose certificate is
#     trusted through a file of roots (as the TrustedRoots file alias does);
#   - 7zz.exe making a password-protected archive, the password on standard input, and
#     Debian's 7-Zip testing it;
#   - which DLLs the programs load, for the installer.
#
#   run.sh TOOLCHAIN.ENV
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: run.sh TOOLCHAIN.ENV" >&2; exit 2; }
# shellcheck source=/dev/null
. "$1"
export TAI_WINDOWS_ENV="$1"

build="$TAI_WIN_CACHE/selftest-build"
wine_run="$TAI_WIN_WINE_RUN"
# The selftest has a Wine prefix of its own, beside its build.
export TAI_WINEPREFIX="$build/wineprefix"
work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  "$wine_run" --stop || true
  rm -rf "$work"
}
trap cleanup EXIT

failed=0
passed=0
result() { # $1: 0 or not, $2: what
  if [ "$1" -eq 0 ]; then passed=$((passed + 1)); echo "selftest: ok: $2"
  else failed=$((failed + 1)); echo "selftest: FAILED: $2"; fi
}

echo "selftest: building the programs in $build"
mkdir -p "$build"
"$wine_run" --init
cmake -G Ninja -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$TAI_WIN_TOOLCHAIN_FILE" \
  -DCMAKE_BUILD_TYPE=Release > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" > "$build/build.log" 2>&1 || { tail -n 60 "$build/build.log"; exit 1; }

echo "selftest: running the tests under Wine (ctest)"
set +e
(cd "$build" && ctest --output-on-failure --timeout 180)
result $? "ctest under Wine"

echo "selftest: HTTPS through Schannel to a TLS server on loopback"
(
  cd "$work"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
    -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -addext basicConstraints=critical,CA:TRUE \
    -keyout key.pem -out cert.pem >/dev/null 2>&1
)
timeout 300 /usr/bin/python3 - "$work" <<'EOF' &
import http.server, ssl, sys, os
work = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"aloha over TLS"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(work, "cert.pem"), os.path.join(work, "key.pem"))
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(os.path.join(work, "port.tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(work, "port.tmp"), os.path.join(work, "port"))
server.serve_forever()
EOF
server_pid=$!
for _ in $(seq 1 100); do [ -f "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
ca_win="Z:${work//\//\\}\\cert.pem"
# By its DNS name and by its IP address (curl's Schannel code matches IP addresses since
# 8.11; the toolchain's curl is newer).
for host in localhost 127.0.0.1; do
  timeout 120 "$wine_run" "$build/libs_check.exe" "https://$host:$port/" "$ca_win" > "$work/tls.out" 2>&1
  rc=$?
  cat "$work/tls.out"
  grep -q "body: aloha over TLS" "$work/tls.out" && [ $rc -eq 0 ]
  result $? "HTTPS request to $host verified against a file of trusted roots"
done
kill "$server_pid" 2>/dev/null; server_pid=""

echo "selftest: 7zz.exe makes a password-protected archive (password on standard input)"
(
  cd "$work"
  printf 'Aloha export\r\n' > extpay.101
  printf 'secret\nsecret\n' | timeout 120 "$wine_run" "$TAI_WIN_7ZZ" a -bso0 -bsp0 -p -mhe=on logs.7z extpay.101
) > "$work/7z.out" 2>&1
rc=$?
if [ $rc -eq 0 ] && 7zz t -bso0 -bsp0 -psecret "$work/logs.7z" >/dev/null 2>&1 \
   && ! 7zz t -bso0 -bsp0 -pwrong "$work/logs.7z" >/dev/null 2>&1; then
  result 0 "7zz.exe archive opens with its password only"
else
  cat "$work/7z.out"; result 1 "7zz.exe archive opens with its password only"
fi

echo "selftest: the window on the offscreen platform"
timeout 120 "$wine_run" "$build/window_check.exe" -platform offscreen > "$work/offscreen.out" 2>&1
rc=$?
cat "$work/offscreen.out"
grep -q "platform=offscreen .*settings=ok" "$work/offscreen.out" && [ $rc -eq 0 ]
result $? "window_check -platform offscreen"
set -e

echo "selftest: DLLs that the programs load from the toolchain (to install beside the program):"
dlls_of() { # Windows DLL names a PE file imports, that the toolchain provides, recursively
  local seen=" " queue=("$1") f name path d
  while [ ${#queue[@]} -gt 0 ]; do
    f=${queue[0]}; queue=("${queue[@]:1}")
    while read -r name; do
      case "$seen" in *" $name "*) continue ;; esac
      path=""
      for d in "$TAI_WIN_PREFIX/bin" "$TAI_WIN_RUNTIME_DLL_DIR"; do
        [ -f "$d/$name" ] && path="$d/$name" && break
      done
      [ -n "$path" ] || continue
      seen+="$name "
      queue+=("$path")
    done < <(x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p')
  done
  echo "$seen" | tr ' ' '\n' | sed '/^$/d' | sort
}
for exe in window_check libs_check; do
  echo "  $exe.exe: $(dlls_of "$build/$exe.exe" | tr '\n' ' ')"
done
echo "  plugins: platforms/qwindows.dll styles/qwindowsvistastyle.dll (from $TAI_WIN_QT_PLUGIN_DIR)"

echo "selftest: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
