# `cpack -G DEB` (or the target `package`) in the build folder: a .deb of the install layout,
# under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tervun)
set(CPACK_PACKAGE_VENDOR "Tervun")
set(CPACK_PACKAGE_CONTACT "Tervun <tervun@tervun.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Protects files and texts with passphrases, erases files, generates passwords")
set(CPACK_PACKAGE_DESCRIPTION
  "Tervun protects files and short texts with passphrases and a key matrix, erases files
beyond recovery and generates passwords.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TERVUN_WEB_HOST}")
# The libraries the deliverables link (Qt widgets and svg, libsodium) name their packages
# through dpkg-shlibdeps (run in the staging folder); the core library lies beside the program.
# libcurl is loaded at run time, so dpkg-shlibdeps does not see it.
find_program(TERVUN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TERVUN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ".${CPACK_PACKAGING_INSTALL_PREFIX}/${TERVUN_INSTALL_APPDIR}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libcurl4")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6widgets6, libqt6svg6, qt6-qpa-plugins, libsodium23, libcurl4")
endif()
include(CPack)
