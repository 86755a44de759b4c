#!/usr/bin/env bash
# Builds the Windows cross-build toolchain of Tavlora Aloha Import on Debian 12.
#
#   bash tools/windows/toolchain.sh          build the toolchain (or reuse a complete one)
#   bash tools/windows/toolchain.sh --check  the same, then cross-build the programs of
#                                            tools/windows/selftest/ and run them under Wine
#
# The Windows libraries are built from Debian's source packages (apt-get source through an
# apt configuration of our own: its own sources list, state, cache and lists; the system's
# apt sources stay as they are) with MinGW-w64 (posix threads) into one prefix inside a
# cache folder outside the work tree:
#
#   ${TAI_WINDOWS_CACHE:-$HOME/.cache/tavlora-aloha-import/windows}/<key>/
#
# where <key> is made of the source versions and the compiler's version, so that a new
# version of any of them builds a new toolchain. A toolchain whose stamp file (written last)
# is there is reused as it is; one without it is resumed: each library has its own stamp,
# and an unfinished build goes on where it stopped.
#
# Settings (environment):
#   TAI_WINDOWS_CACHE       the cache folder (default above)
#   TAI_WINDOWS_JOBS        parallel compile jobs (default: the number of cores)
#   TAI_WINDOWS_NICE        niceness of the builds (default 10)
#   TAI_WINDOWS_KEEP_BUILD  1 keeps the unpacked sources and build folders of finished libraries
#   TAI_DEBIAN_MIRROR       Debian mirror for the source packages (default http://deb.debian.org)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mode=build
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  -h|--help) sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "toolchain.sh: unknown argument '$1' (use --check or nothing)" >&2; exit 2 ;;
esac

# Bumped whenever a build option below changes, so that such a change builds anew.
recipe=2

triple=x86_64-w64-mingw32
cc=${triple}-gcc-posix
cxx=${triple}-g++-posix
host_qt_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake
root="${TAI_WINDOWS_CACHE:-$HOME/.cache/tavlora-aloha-import/windows}"
jobs="${TAI_WINDOWS_JOBS:-$(nproc)}"
nice_cmd=(nice -n "${TAI_WINDOWS_NICE:-10}")
mirror="${TAI_DEBIAN_MIRROR:-http://deb.debian.org}"

say() { echo "toolchain: $*"; }
die() { echo "toolchain: error: $*" >&2; exit 1; }

# ---------------------------------------------------------------------------------------
# Debian packages of the build machine
# ---------------------------------------------------------------------------------------
install_packages() {
  local packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
    cmake ninja-build make perl python3 pkg-config dpkg-dev xz-utils ca-certificates
    # the host tools of the same Qt version (moc, rcc, uic and their CMake packages)
    qt6-base-dev qt6-base-dev-tools
    # running the cross-built programs: Wine on a private X server; the installer later
    wine64 xvfb xauth nsis
    # the selftest: a TLS server on loopback and a check of the archive 7-Zip makes
    openssl 7zip fonts-dejavu-core
  )
  bash "$here/../install-packages.sh" "${packages[@]}"
}

# ---------------------------------------------------------------------------------------
# Source packages through a private apt configuration
# ---------------------------------------------------------------------------------------
aptdir="$root/apt"
srcdir="$root/sources"
# curl alone comes from bookworm-backports (a private configuration of its own, so that no
# other library follows the backports): the Schannel code of Debian 12's curl 7.88 does not
# match a certificate's IP addresses.
backports_aptdir="$root/apt-backports"

# Writes the private apt configuration $1 whose sources list holds the deb-src lines $2...
write_private_apt() {
  local dir=$1; shift
  mkdir -p "$dir"/{etc/sources.list.d,etc/preferences.d,etc/apt.conf.d,lists/partial,cache/archives/partial,state} "$srcdir"
  : > "$dir/state/status"
  printf '%s\n' "$@" > "$dir/etc/sources.list"
  cat > "$dir/apt.conf" <<EOF
Dir::Etc "$dir/etc";
Dir::Etc::SourceList "$dir/etc/sources.list";
Dir::Etc::SourceParts "$dir/etc/sources.list.d";
Dir::Etc::Preferences "$dir/etc/preferences";
Dir::Etc::PreferencesParts "$dir/etc/preferences.d";
Dir::Etc::Parts "$dir/etc/apt.conf.d";
Dir::State "$dir/state";
Dir::State::Lists "$dir/lists";
Dir::State::status "$dir/state/status";
Dir::Cache "$dir/cache";
Dir::Cache::archives "$dir/cache/archives";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Sandbox::User "root";
EOF
}

setup_private_apt() {
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  [ -f "$keyring" ] || die "$keyring is missing (package debian-archive-keyring)"
  write_private_apt "$aptdir" \
    "deb-src [signed-by=$keyring] $mirror/debian bookworm main" \
    "deb-src [signed-by=$keyring] $mirror/debian bookworm-updates main" \
    "deb-src [signed-by=$keyring] $mirror/debian-security bookworm-security main"
  write_private_apt "$backports_aptdir" \
    "deb-src [signed-by=$keyring] $mirror/debian bookworm-backports main"
}

# The private configuration in use: the main one unless a caller names another.
papt_dir=""
papt() { APT_CONFIG="${papt_dir:-$aptdir}/apt.conf" "$@"; }

update_private_apt() {
  local dir
  for dir in "$aptdir" "$backports_aptdir"; do
    say "reading Debian's list of source packages (private apt configuration in $dir)"
    if ! APT_CONFIG="$dir/apt.conf" apt-get update -qq >"$dir/update.log" 2>&1; then
      if ls "$dir"/lists/*_Sources >/dev/null 2>&1; then
        say "warning: apt-get update failed, using the lists read before ($dir/update.log)"
      else
        cat "$dir/update.log" >&2
        die "apt-get update through the private configuration $dir failed"
      fi
    fi
  done
}

# Versions of source package $1 known to the private lists, newest first.
source_versions() {
  local versions=() v i j t
  mapfile -t versions < <(papt apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -u)
  for ((i = 1; i < ${#versions[@]}; i++)); do
    for ((j = i; j > 0; j--)); do
      if dpkg --compare-versions "${versions[j]}" gt "${versions[j-1]}"; then
        t=${versions[j]}; versions[j]=${versions[j-1]}; versions[j-1]=$t
      else
        break
      fi
    done
  done
  for v in "${versions[@]}"; do echo "$v"; done
}

# Downloads source package $1 (the newest version that the mirror serves, whose upstream
# version starts with $2 when given) into $srcdir and prints that version. The files are
# checked by apt against the signed lists; a version once fetched is not fetched again.
fetch_source() {
  local pkg=$1 want=${2:-} v
  while read -r v; do
    [ -n "$v" ] || continue
    if [ -n "$want" ]; then
      local up=${v#*:}; up=${up%-*}
      case "$up" in "$want"|"$want"+*) ;; *) continue ;; esac
    fi
    if [ -f "$srcdir/.fetched-$pkg-$v" ]; then echo "$v"; return 0; fi
    if (cd "$srcdir" && papt apt-get source -qq --only-source --download-only "$pkg=$v") >>"$srcdir/fetch.log" 2>&1; then
      touch "$srcdir/.fetched-$pkg-$v"
      echo "$v"
      return 0
    fi
    echo "toolchain: $pkg $v is listed but not served; trying an older version" >&2
  done < <(source_versions "$pkg")
  die "no source of $pkg${want:+ $want} could be fetched (see $srcdir/fetch.log)"
}

dsc_of() { local v=${2#*:}; echo "$srcdir/${1}_${v}.dsc"; }

# ---------------------------------------------------------------------------------------
# The build steps
# ---------------------------------------------------------------------------------------

# Unpacks source package $1 (version $2, Debian's patches applied) into $key/src/$3 once.
unpack() {
  local pkg=$1 ver=$2 name=$3
  if [ ! -f "$keydir/src/.$name.unpacked" ]; then
    rm -rf "${keydir:?}/src/$name"
    mkdir -p "$keydir/src"
    dpkg-source --no-check --no-copy -x "$(dsc_of "$pkg" "$ver")" "$keydir/src/$name" >/dev/null
    touch "$keydir/src/.$name.unpacked"
  fi
}

# Configures (again only when the options changed), builds and installs a CMake project.
cmake_project() {
  local name=$1 src=$2; shift 2
  local bdir="$keydir/build/$name"
  local args=(-G Ninja -S "$src" -B "$bdir"
    -DCMAKE_TOOLCHAIN_FILE="$keydir/toolchain-libs.cmake"
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@")
  local sig; sig=$(printf '%s\n' "${args[@]}" | sha1sum | cut -c1-40)
  if [ ! -f "$bdir/build.ninja" ] || [ "$(cat "$bdir/.tai-options" 2>/dev/null)" != "$sig" ]; then
    echo "+ cmake ${args[*]}"
    cmake "${args[@]}"
    echo "$sig" > "$bdir/.tai-options"
  fi
  "${nice_cmd[@]}" cmake --build "$bdir" -j "$jobs"
  cmake --install "$bdir"
}

build_zlib() {
  # Static libz.a only: curl links it into its DLL; Qt uses its own copy.
  unpack zlib "$v_zlib" zlib
  cd "$keydir/src/zlib"
  if [ ! -f .tai-configured ]; then
    CHOST=$triple CC=$cc AR=${triple}-ar RANLIB=${triple}-ranlib CFLAGS="-O2" \
      ./configure --static --prefix="$prefix"
    touch .tai-configured
  fi
  "${nice_cmd[@]}" make -j "$jobs" libz.a
  make install
}

build_openssl() {
  # libcrypto as a DLL (libcrypto-3-x64.dll) with its import library, so that CMake's
  # FindOpenSSL finds OpenSSL::Crypto without extra system libraries. libssl is built by
  # the same target but nothing of ours links it.
  unpack openssl "$v_openssl" openssl
  cd "$keydir/src/openssl"
  local opts=(mingw64 shared no-tests no-legacy no-engine
    --cross-compile-prefix=${triple}- --prefix="$prefix" --libdir=lib --openssldir="$prefix/ssl")
  local sig; sig=$(printf '%s\n' "${opts[@]}" | sha1sum | cut -c1-40)
  if [ "$(cat .tai-options 2>/dev/null)" != "$sig" ]; then
    CC=gcc-posix CXX=g++-posix ./Configure "${opts[@]}"
    echo "$sig" > .tai-options
  fi
  "${nice_cmd[@]}" make -j "$jobs" build_libs
  make install_dev
}

build_libxml2() {
  # Only the parser, reader, writer and tree: no network (http/ftp), no python, no iconv or
  # ICU (its own UTF-8, UTF-16 and ISO-8859-x tables), no zlib or lzma, no loadable modules.
  unpack libxml2 "$v_libxml2" libxml2
  cmake_project libxml2 "$keydir/src/libxml2" \
    -DBUILD_SHARED_LIBS=ON \
    -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF \
    -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_ISO8859X=ON \
    -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_MODULES=OFF \
    -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_THREADS=ON
}

build_curl() {
  # HTTP and HTTPS only, TLS through Schannel (Windows' own TLS and certificate store),
  # zlib for compressed answers; no OpenSSL, libssh, IDN, PSL, brotli, zstd or nghttp2.
  # The DLL keeps the name libcurl.dll that the installer ships.
  unpack curl "$v_curl" curl
  cmake_project curl "$keydir/src/curl" \
    -DBUILD_SHARED_LIBS=ON -DBUILD_STATIC_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DENABLE_CURL_MANUAL=OFF -DBUILD_LIBCURL_DOCS=OFF -DBUILD_MISC_DOCS=OFF -DBUILD_EXAMPLES=OFF \
    -DLIBCURL_OUTPUT_NAME=libcurl \
    -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON \
    -DCURL_USE_SCHANNEL=ON -DCURL_WINDOWS_SSPI=ON -DCURL_USE_OPENSSL=OFF \
    -DCURL_ZLIB=ON -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
    -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF \
    -DENABLE_UNIX_SOCKETS=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
    -DPICKY_COMPILER=OFF
}

build_libpq() {
  # PostgreSQL's client library alone (src/interfaces/libpq, as MXE builds it): libpq.dll
  # with its import library and headers, TLS through the OpenSSL built above (libssl and
  # libcrypto); no readline, zlib, ICU, GSSAPI or LDAP. Only the client is built, so
  # configure's check of the time zone data is given an empty folder.
  unpack postgresql-15 "$v_postgresql" postgresql
  cd "$keydir/src/postgresql"
  local opts=(--host=$triple --prefix="$prefix" --disable-rpath --without-readline --without-zlib
    --without-icu --without-gssapi --without-ldap --without-pam --without-libxml --without-libxslt
    --without-perl --without-python --without-tcl --with-ssl=openssl --with-system-tzdata=/dev/null
    --with-includes="$prefix/include" --with-libraries="$prefix/lib")
  local sig; sig=$(printf '%s\n' "${opts[@]}" | sha1sum | cut -c1-40)
  if [ "$(cat .tai-options 2>/dev/null)" != "$sig" ]; then
    CC=$cc CXX=$cxx AR=${triple}-ar RANLIB=${triple}-ranlib DLLTOOL=${triple}-dlltool \
      DLLWRAP=${triple}-dllwrap WINDRES=${triple}-windres ./configure "${opts[@]}"
    echo "$sig" > .tai-options
  fi
  "${nice_cmd[@]}" make -j "$jobs" -C src/interfaces/libpq
  make -C src/interfaces/libpq install
  install -m 644 src/include/postgres_ext.h src/include/pg_config_ext.h "$prefix/include/"
  [ -f "$prefix/bin/libpq.dll" ] || install -m 755 src/interfaces/libpq/libpq.dll "$prefix/bin/libpq.dll"
}

build_googletest() {
  # Static gtest, gtest_main, gmock, gmock_main; Windows' own threads (not winpthreads).
  unpack googletest "$v_googletest" googletest
  cmake_project googletest "$keydir/src/googletest" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON
}

build_benchmark() {
  unpack benchmark "$v_benchmark" benchmark
  # Debian's patches take the version from GIT_VERSION instead of git, as its rules do.
  local upstream=${v_benchmark#*:}; upstream=${upstream%-*}
  cmake_project benchmark "$keydir/src/benchmark" -DGIT_VERSION="$upstream" \
    -DBUILD_SHARED_LIBS=OFF -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_INSTALL_DOCS=OFF \
    -DBENCHMARK_ENABLE_LTO=OFF
}

build_7zip() {
  # The console 7-Zip (7zz.exe) through the makefiles' MinGW path, linked statically, as
  # Debian builds it for Linux (same bundle, RAR left out); no assembler (plain C).
  unpack 7zip "$v_7zip" 7zip
  cd "$keydir/src/7zip/CPP/7zip/Bundles/Alone2"
  local mk=(-f ../../cmpl_gcc.mak CROSS_COMPILE=${triple}- CC="$cc" CXX="$cxx"
    RC="${triple}-windres" IS_MINGW=1 MSYSTEM=MINGW64 IS_X64=1 DISABLE_RAR=1
    CFLAGS_WARN_WALL="-Wall -Wextra" O=b/mingw)
  "${nice_cmd[@]}" make -j "$jobs" "${mk[@]}"
  install -D -m 755 b/mingw/7zz.exe "$prefix/bin/7zz.exe"
  ${triple}-strip "$prefix/bin/7zz.exe"
}

build_qtbase() {
  # Shared Qt: Core, Gui, Widgets, Test; the windows and offscreen platform plugins and the
  # windowsvista style. Bundled zlib, libpng, libjpeg, freetype, harfbuzz, pcre2 and
  # double-conversion; no ICU. The host tools (moc, rcc, uic) are Debian's Qt of the same
  # version. Debian's repacked source has no src/3rdparty/wintab: no tablet events.
  # Without Direct2D, 6.4's Gui leaves out the DirectWrite font database that the windows
  # plugin wants with directwrite3 (an undefined reference): the plugin uses the GDI one.
  unpack qt6-base "$v_qtbase" qtbase
  cmake_project qtbase "$keydir/src/qtbase" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_qt_cmake_dir" \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF -DFEATURE_dynamicgl=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_freetype=ON \
    -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_pkg_config=OFF -DFEATURE_glib=OFF \
    -DFEATURE_fontconfig=OFF -DFEATURE_androiddeployqt=OFF \
    -DFEATURE_testlib=ON -DFEATURE_widgets=ON -DFEATURE_style_windowsvista=ON
}

# Runs build step $1 ("$2" in the progress line, about $3 minutes) once: a stamp marks it
# done; its output goes to logs/$1.log, whose tail is shown when it fails.
step() {
  local name=$1 what=$2 minutes=$3
  local stamp="$keydir/stamps/$name.done" log="$keydir/logs/$name.log"
  if [ -f "$stamp" ]; then
    say "$what: built before"
    return 0
  fi
  say "building $what (about $minutes minutes; log: $log)..."
  local start; start=$(date +%s)
  echo "=== $(date -u '+%F %T') building $what" >> "$log"
  # A background subshell keeps `set -e` in force inside the step.
  ( set -euo pipefail; "build_$name" ) >>"$log" 2>&1 &
  if ! wait $!; then
    echo "toolchain: building $what FAILED; the end of $log:" >&2
    tail -n 60 "$log" >&2
    exit 1
  fi
  local secs=$(( $(date +%s) - start ))
  printf '%s %d:%02d\n' "$name" $((secs / 60)) $((secs % 60)) >> "$keydir/logs/times.txt"
  touch "$stamp"
  say "  $what built in $((secs / 60)) min $((secs % 60)) s"
  if [ "${TAI_WINDOWS_KEEP_BUILD:-0}" != 1 ]; then
    rm -rf "${keydir:?}/build/$name" "${keydir:?}/src/$name" "$keydir/src/.$name.unpacked"
  fi
}

# ---------------------------------------------------------------------------------------
# Files for the later builds: CMake toolchain files and the environment file
# ---------------------------------------------------------------------------------------

# $1: output file; $2: "libs" (for building the libraries) or "full" (for our programs:
# Qt's host path and Wine as the emulator that runs tests and try_run checks).
write_toolchain_file() {
  local out=$1 kind=$2
  {
    echo "# CMake toolchain file for Windows x86_64 (MinGW-w64, posix threads), written by"
    echo "# tools/windows/toolchain.sh. Libraries: $prefix"
    echo "set(CMAKE_SYSTEM_NAME Windows)"
    echo "set(CMAKE_SYSTEM_PROCESSOR AMD64)"
    echo "set(CMAKE_C_COMPILER $cc)"
    echo "set(CMAKE_CXX_COMPILER $cxx)"
    echo "set(CMAKE_RC_COMPILER ${triple}-windres)"
    echo "set(CMAKE_FIND_ROOT_PATH \"$prefix\" \"/usr/$triple\")"
    echo "set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)"
    echo "set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)"
    echo "set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)"
    echo "set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)"
    echo "# pkg-config sees only the Windows prefix, never the build machine's libraries"
    echo "set(ENV{PKG_CONFIG_LIBDIR} \"$prefix/lib/pkgconfig\")"
    echo "set(ENV{PKG_CONFIG_PATH} \"\")"
    if [ "$kind" = full ]; then
      echo "list(APPEND CMAKE_PREFIX_PATH \"$prefix\")"
      echo "# Debian's Qt $host_qt_version provides moc, rcc and uic"
      echo "set(QT_HOST_PATH \"/usr\" CACHE PATH \"Qt host tools\")"
      echo "set(QT_HOST_PATH_CMAKE_DIR \"$host_qt_cmake_dir\" CACHE PATH \"Qt host tools' CMake packages\")"
      echo "# ctest and try_run start the Windows programs under Wine"
      echo "set(CMAKE_CROSSCOMPILING_EMULATOR \"$keydir/wine-run.sh\")"
    fi
  } > "$out.tmp"
  mv "$out.tmp" "$out"
}

write_env_file() {
  local out="$keydir/toolchain.env"
  {
    echo "# Paths of the Windows toolchain, written by tools/windows/toolchain.sh"
    printf 'TAI_WIN_KEY=%q\n' "$key"
    printf 'TAI_WIN_CACHE=%q\n' "$keydir"
    printf 'TAI_WIN_PREFIX=%q\n' "$prefix"
    printf 'TAI_WIN_TOOLCHAIN_FILE=%q\n' "$keydir/toolchain.cmake"
    printf 'TAI_WIN_WINE_RUN=%q\n' "$keydir/wine-run.sh"
    printf 'TAI_WIN_7ZZ=%q\n' "$prefix/bin/7zz.exe"
    printf 'TAI_WIN_RUNTIME_DLL_DIR=%q\n' "$keydir/mingw-runtime"
    printf 'TAI_WIN_QT_PLUGIN_DIR=%q\n' "$prefix/plugins"
    printf 'TAI_WIN_DLL_DIRS=%q\n' "$prefix/bin:$keydir/mingw-runtime"
    printf 'TAI_WIN_WINEPREFIX=%q\n' "$keydir/wineprefix"
  } > "$out.tmp"
  mv "$out.tmp" "$out"
}

# The wrapper lives in the cache beside the toolchain file, so that the toolchain file does
# not depend on where a work tree is; it is refreshed from tools/windows/ on every run.
install_wine_wrapper() {
  if ! cmp -s "$here/wine-run.sh" "$keydir/wine-run.sh"; then
    install -m 755 "$here/wine-run.sh" "$keydir/wine-run.sh"
  fi
}

copy_runtime_dlls() {
  mkdir -p "$keydir/mingw-runtime"
  local dll path
  for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    path=$($cc -print-file-name="$dll")
    [ -f "$path" ] || die "the MinGW runtime $dll was not found"
    install -m 644 "$path" "$keydir/mingw-runtime/$dll"
  done
}

print_summary() {
  echo
  say "Windows toolchain ready: $keydir"
  sed -n 's/^TAI_WIN_/  TAI_WIN_/p' "$keydir/toolchain.env"
  echo "  (these lines are in $keydir/toolchain.env)"
}

# ---------------------------------------------------------------------------------------
# Main
# ---------------------------------------------------------------------------------------
# (one function, read whole before it runs: editing this file cannot disturb a running build)
main() {
  install_packages
  mkdir -p "$root"
  setup_private_apt
  update_private_apt

  host_qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  host_qt_upstream=${host_qt_version#*:}; host_qt_upstream=${host_qt_upstream%%+*}; host_qt_upstream=${host_qt_upstream%-*}

  say "fetching source packages"
  v_qtbase=$(fetch_source qt6-base "$host_qt_upstream")
  v_libxml2=$(fetch_source libxml2)
  v_curl=$(papt_dir=$backports_aptdir fetch_source curl 8.14.1)
  v_zlib=$(fetch_source zlib)
  v_openssl=$(fetch_source openssl)
  v_googletest=$(fetch_source googletest)
  v_benchmark=$(fetch_source benchmark)
  v_7zip=$(fetch_source 7zip)
  v_postgresql=$(fetch_source postgresql-15)

  gcc_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
  headers_version=$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)
  versions=$(printf '%s\n' "qtbase=$v_qtbase" "libxml2=$v_libxml2" "curl=$v_curl" "zlib=$v_zlib" \
    "openssl=$v_openssl" "googletest=$v_googletest" "benchmark=$v_benchmark" "7zip=$v_7zip" \
    "postgresql-15=$v_postgresql" \
    "g++-mingw-w64-x86-64-posix=$gcc_version" "mingw-w64-x86-64-dev=$headers_version" \
    "host-qt6-base-dev=$host_qt_version" "recipe=$recipe")
  key="qt${host_qt_upstream}-gcc${gcc_version%%-*}-$(printf '%s\n' "$versions" | sha256sum | cut -c1-12)"
  keydir="$root/$key"
  prefix="$keydir/prefix"

  if [ -f "$keydir/COMPLETE" ]; then
    install_wine_wrapper
    say "reusing the complete toolchain $keydir"
  else
    say "toolchain $key (sources: $(echo "$versions" | head -9 | tr '\n' ' '))"
    mkdir -p "$keydir"/{stamps,logs,src,build} "$prefix"
    printf '%s\n' "$versions" > "$keydir/versions.txt"
    write_toolchain_file "$keydir/toolchain-libs.cmake" libs

    # (minutes measured on 2 cores shared with another build)
    step zlib       "zlib ${v_zlib#*:}"                        1
    step openssl    "OpenSSL ${v_openssl} (libcrypto)"         15
    step libxml2    "libxml2 ${v_libxml2}"                     2
    step curl       "curl ${v_curl} (Schannel)"                6
    step libpq      "libpq of PostgreSQL ${v_postgresql}"      4
    step googletest "googletest ${v_googletest}"               1
    step benchmark  "Google Benchmark ${v_benchmark}"          1
    step 7zip       "7-Zip ${v_7zip} (7zz.exe)"                11
    step qtbase     "qtbase ${v_qtbase} (the longest step)"    60

    copy_runtime_dlls
    install_wine_wrapper
    write_toolchain_file "$keydir/toolchain.cmake" full
    write_env_file
    date -u '+%F %T' > "$keydir/COMPLETE"
  fi
  ln -sfn "$key" "$root/current"

  if [ "$mode" = check ]; then
    bash "$here/selftest/run.sh" "$keydir/toolchain.env"
  fi
  print_summary
}

main "$@"; exit
