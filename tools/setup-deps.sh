#!/usr/bin/env bash
# Installs what the project needs to build, test and run, from Debian's
# packages. Does nothing when everything is already there.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 openssl ca-certificates
  libcurl4-openssl-dev libxml2-dev libssl-dev qt6-base-dev
  # the team database: libpq, and the PostgreSQL server the tests and the
  # team demo start in a folder of their own
  libpq-dev postgresql-15
  # the saved password in the desktop's secret store; the tests start their
  # own session bus and gnome-keyring's Secret Service on it
  qtkeychain-qt6-dev libqt6keychain1 libsecret-1-0 gnome-keyring dbus-daemon libsecret-tools
  7zip xdg-utils fonts-dejavu-core
  # a private X server and xprop, for the test that reads the titles the desktop shows
  xvfb x11-utils
  # the source of the locale with a decimal comma that one window test makes
  locales
  # the Debian package (cpack runs dpkg-shlibdeps and file) and the desktop entry's check
  dpkg-dev file desktop-file-utils
)

bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"
