# Runs in cpack between the install into its staging folder and the packing: cpack makes the
# folders it installs into with the umask's mode, and all of them are the package's own, so
# every folder there gets the mode CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
set(folders "${CPACK_TEMPORARY_DIRECTORY}")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    list(APPEND folders "${entry}")
  endif()
endforeach()
file(CHMOD ${folders} DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
