# Where an install puts the deliverables: the program, the core library and the modules share
# one folder, which the launcher makes the program's working directory.
include(GNUInstallDirs)
set(TERVUN_INSTALL_APPDIR lib/tervun)

# Folders an install creates are writable by their owner alone and open to every user,
# whatever the umask: the program runs modules from there.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Every folder the install rules put something in; made first, with that mode (for the package
# too, which cpack installs into a folder of its own).
set(TERVUN_INSTALL_FOLDERS ${CMAKE_INSTALL_BINDIR} ${TERVUN_INSTALL_APPDIR}
  ${CMAKE_INSTALL_DATAROOTDIR}/applications ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps
  ${CMAKE_INSTALL_DATAROOTDIR}/metainfo ${CMAKE_INSTALL_DATAROOTDIR}/doc/tervun
  ${CMAKE_INSTALL_MANDIR}/man1)
install(CODE "
  set(TERVUN_FOLDERS \"${TERVUN_INSTALL_FOLDERS}\")
  set(TERVUN_FOLDER_MODE \"${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/install_folders.cmake\")"
  ALL_COMPONENTS)

# tervun_install_module(<target>...): installs deliverables (the program, the core library,
# the engine and language modules) into the program folder.
function(tervun_install_module)
  install(TARGETS ${ARGN}
    RUNTIME DESTINATION ${TERVUN_INSTALL_APPDIR}
    LIBRARY DESTINATION ${TERVUN_INSTALL_APPDIR})
endfunction()

# Who answers for the package (its control file, changelog and copyright), and the date of
# this release (the changelog, the man page, the metainfo).
set(TERVUN_MAINTAINER "Tervun <tervun@tervun.example>")
set(TERVUN_RELEASE_DATE 2026-12-16)
set(TERVUN_RELEASE_DATE_RFC "Wed, 16 Dec 2026 00:00:00 +0000")
