# Where an install puts the deliverables: the program, the core library and the modules share
# one folder, which the launcher makes the program's working directory.
include(GNUInstallDirs)
set(TERVUN_INSTALL_APPDIR lib/tervun)

# Folders an install creates are writable by their owner alone, whatever the umask: the
# program runs modules from there.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# tervun_install_module(<target>...): installs deliverables (the program, the core library,
# the engine and language modules) into the program folder.
function(tervun_install_module)
  install(TARGETS ${ARGN}
    RUNTIME DESTINATION ${TERVUN_INSTALL_APPDIR}
    LIBRARY DESTINATION ${TERVUN_INSTALL_APPDIR})
endfunction()
