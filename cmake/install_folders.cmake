# Runs at install time, before anything is installed. The folders an install creates get the
# umask's mode: CMake makes them with mkdir and sets no mode afterwards. So the install's
# folders that are not there yet are made here first, each with its mode set; those that are
# there stay as they are. Expects TERVUN_FOLDERS (relative to the prefix) and TERVUN_FOLDER_MODE.

# A relative prefix is one below the folder the install runs in.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
foreach(folder IN LISTS TERVUN_FOLDERS)
  set(path "$ENV{DESTDIR}${prefix}/${folder}")
  set(missing "")
  while(NOT IS_DIRECTORY "${path}")
    list(PREPEND missing "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
  foreach(dir IN LISTS missing)
    file(MAKE_DIRECTORY "${dir}")
    file(CHMOD "${dir}" DIRECTORY_PERMISSIONS ${TERVUN_FOLDER_MODE})
  endforeach()
endforeach()
