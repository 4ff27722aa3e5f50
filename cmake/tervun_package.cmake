# `cpack -G DEB` (or the target `package`) in the build folder: a .deb of the install layout,
# under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tervun)
set(CPACK_PACKAGE_VENDOR "Tervun")
set(CPACK_PACKAGE_CONTACT "${TERVUN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Protects files and texts with passphrases, erases files, generates passwords")
set(CPACK_PACKAGE_DESCRIPTION
  "Tervun protects files and short texts with passphrases and a key matrix,
erases files beyond recovery and generates passwords.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TERVUN_WEB_HOST}")
# The web page opens through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
# The libraries the deliverables link (Qt widgets and svg, libsodium) name their packages
# through dpkg-shlibdeps when cpack runs; the core library lies beside the program. The Qt
# platform plugins are loaded at run time, and so is libcurl: dpkg-shlibdeps does not see them.
set(TERVUN_PACKAGE_RUNTIME_DEPENDS "qt6-qpa-plugins, libcurl4")
find_program(TERVUN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TERVUN_DPKG_SHLIBDEPS)
  set(TERVUN_PACKAGE_BINARIES "")
  foreach(target IN ITEMS Tervun trvcore tervun lng_german lng_english)
    list(APPEND TERVUN_PACKAGE_BINARIES "$<TARGET_FILE:${target}>")
  endforeach()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/tervun_package_depends.cmake.in
    ${CMAKE_BINARY_DIR}/tervun_package_depends.cmake.in @ONLY)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tervun_package_depends.cmake
    INPUT ${CMAKE_BINARY_DIR}/tervun_package_depends.cmake.in)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/tervun_package_depends.cmake)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6widgets6, libqt6svg6, libsodium23, ${TERVUN_PACKAGE_RUNTIME_DEPENDS}")
endif()
# The package's folders are open to every user whatever the umask cpack runs under.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_folders.cmake)
include(CPack)
