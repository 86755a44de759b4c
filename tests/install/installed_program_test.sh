#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the program, its files, the
# desktop entry and the icon land in their places, and the installed program,
# started from a folder without a redirection file, finds its own.
# Usage: installed_program_test.sh BUILD_DIR SOURCE_DIR (CMAKE in the environment)
. "$(dirname "$0")/install_test_common.sh" "$@"

"${CMAKE:-cmake}" --install "$build" --prefix "$tmp/any prefix" || fail "cmake --install failed"
check_installed_files "$tmp/any prefix"
[ ! -e "$tmp/any prefix/lib" ] || fail "files installed under lib/"
check_installed_program "$tmp/any prefix/bin/tavlora-aloha-import" "$source/samples/extpay.101"
echo "installed program OK"
