# The Debian package: `cpack -G DEB` in a build folder (or the "package"
# target) makes tavlora-aloha-import_VERSION-1_ARCH.deb of what
# `cmake --install` installs, under /usr. The shared libraries the program
# links (Qt 6 widgets, libcurl, libxml2, OpenSSL ...) give the package's
# dependencies through dpkg-shlibdeps; the programs it runs are added by name.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavlora-aloha-import)
set(CPACK_PACKAGE_VENDOR "Tavlora")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Imports Aloha point-of-sale payroll exports into Tavlora payroll")
set(CPACK_PACKAGE_DESCRIPTION
    "Reads the payroll export files of the Aloha point-of-sale system (extpay*.*), maps Aloha \
codes to a client company's earning, job and division/branch/department/team codes, turns every \
employee record into timeclock lines and imports them into an open payroll batch on a Tavlora \
payroll server. A desktop window, and the commands check, import and companies for a terminal.")
set(TAI_PACKAGE_MAINTAINER "Tavlora Aloha Import developers <aloha-import@tavlora.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${TAI_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# 7zz packs the log archives; xdg-email mails them. QtKeychain reaches the
# desktop's secret store, through libsecret, which it loads when it runs
# (so that dpkg-shlibdeps does not see it); the store itself is the
# desktop's (gnome-keyring, KWallet).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "7zip, xdg-utils, libqt6keychain1, libsecret-1-0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager")

include(CPack)
