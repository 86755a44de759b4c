#!/usr/bin/env bash
# The Debian package that cpack makes: it depends on the runtime packages the
# program needs, holds the files under /usr, and its program, unpacked into a
# temporary folder and started from a folder without a redirection file,
# finds its own.
# Usage: debian_package_test.sh BUILD_DIR SOURCE_DIR (CPACK in the environment)
. "$(dirname "$0")/install_test_common.sh" "$@"

# With the build's own generator (Makefiles) cpack first builds every target
# of the build folder (its "preinstall" step), which a test must not do in a
# build folder that may be in use; named as a generator without that step,
# cpack installs the built program just the same.
"${CPACK:-cpack}" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" -D CPACK_CMAKE_GENERATOR=Ninja ||
  fail "cpack failed"
debs=("$tmp"/out/tavlora-aloha-import_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no tavlora-aloha-import_*.deb"
deb=${debs[0]}
dpkg-deb -I "$deb"

[ "$(dpkg-deb -f "$deb" Package)" = tavlora-aloha-import ] || fail "wrong package name"
for field in Version Maintainer Section Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "no $field"
done
depends=", $(dpkg-deb -f "$deb" Depends),"
for p in libqt6widgets6 libcurl4 libxml2 libssl3 7zip xdg-utils libqt6keychain1 libsecret-1-0; do
  [[ "$depends" =~ ,\ *$p[\ ,] ]] || fail "Depends does not name $p"
done

listing=$(dpkg-deb -c "$deb")
for f in ./usr/bin/tavlora-aloha-import \
         ./usr/share/tavlora-aloha-import/tavlora-aloha-import.red \
         ./usr/share/tavlora-aloha-import/queries/TMP_CO.rwq \
         ./usr/share/tavlora-aloha-import/automap-words.txt \
         ./usr/share/applications/tavlora-aloha-import.desktop \
         ./usr/share/icons/hicolor/scalable/apps/tavlora-aloha-import.svg; do
  grep -q " $f\$" <<<"$listing" || fail "the package does not hold $f"
done
outside=$(awk '{print $NF}' <<<"$listing" | grep -v -e '^\./$' -e '^\./usr/' || true)
[ -z "$outside" ] || fail "entries outside /usr: $outside"
owners=$(awk '{print $2}' <<<"$listing" | sort -u)
[ "$owners" = root/root ] || fail "entries not owned by root: $owners"

dpkg-deb -x "$deb" "$tmp/root"
check_installed_files "$tmp/root/usr"
check_installed_program "$tmp/root/usr/bin/tavlora-aloha-import" "$source/samples/extpay.101"
echo "Debian package OK"
