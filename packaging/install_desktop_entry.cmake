# Runs at install time: the entry starts the launcher by its full path, so it works in any
# prefix, also one outside PATH. Expects TERVUN_DESKTOP_IN, TERVUN_DESKTOP_BINDIR and
# TERVUN_DESKTOP_DIR.

# A relative prefix is one below the folder the install runs in.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
set(launcher "${prefix}/${TERVUN_DESKTOP_BINDIR}/tervun")
if(launcher MATCHES "[\n\r]")
  message(FATAL_ERROR "The install prefix holds a line break: ${CMAKE_INSTALL_PREFIX}")
endif()

# Exec quotes a path with reserved characters and escapes within the quotes; then both keys
# take the escapes of a string value.
set(exec "${launcher}")
if(NOT exec MATCHES "^[A-Za-z0-9_./+,:=@-]+$")
  foreach(c "\\" "\"" "`" "$")
    string(REPLACE "${c}" "\\${c}" exec "${exec}")
  endforeach()
  set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" TERVUN_DESKTOP_EXEC "${exec}")
string(REPLACE "\\" "\\\\" TERVUN_DESKTOP_TRYEXEC "${launcher}")

# A work file of its own for each install: installs into different prefixes may run at the
# same time.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(work "$ENV{TMPDIR}")
else()
  set(work /tmp)
endif()
string(RANDOM LENGTH 16 tag)
set(work "${work}/tervun.desktop.${tag}")
file(READ "${TERVUN_DESKTOP_IN}" entry)
string(CONFIGURE "${entry}" entry @ONLY)
file(WRITE "${work}" "${entry}")
file(INSTALL DESTINATION "${prefix}/${TERVUN_DESKTOP_DIR}" TYPE FILE RENAME tervun.desktop
  FILES "${work}")
file(REMOVE "${work}")
