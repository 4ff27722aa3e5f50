# Functions the deliverables share: the export map and its check, and the check that a folder's
# test sources are all listed.

# tervun_export_map(<target> <version script> TEST <name> [SONAME <soname>] [EXPECTED <name>...])
# The shared library or module <target> exports exactly the global names of its version script,
# undecorated; everything else stays local. The test <name> reads the built file's exports back
# and compares them with EXPECTED, or with the script when no names are given, and checks the
# SONAME when one is given. Under clang's sanitizers (the fuzz build) the runtime comes with the
# program that loads the library, so undefined names are allowed there.
function(tervun_export_map target map)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "TEST;SONAME" "EXPECTED")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE -Wl,--version-script=${map}
    $<$<NOT:$<BOOL:${TERVUN_FUZZ}>>:-Wl,--no-undefined>)
  set(contract -DMAP_FILE=${map})
  if(ARG_EXPECTED)
    list(JOIN ARG_EXPECTED "," names)
    set(contract -DEXPECTED=${names})
  endif()
  set(soname)
  if(ARG_SONAME)
    set(soname -DREADELF=${CMAKE_READELF} -DSONAME=${ARG_SONAME})
  endif()
  add_test(NAME ${ARG_TEST}
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> ${contract} -DNM=${CMAKE_NM}
      ${soname} -P ${PROJECT_SOURCE_DIR}/cmake/check_exports.cmake)
endfunction()

# tervun_check_listed(<pattern> <file>...): configure fails when a file of the current source
# folder that matches the pattern is missing from the list, so that a test written but not
# listed cannot go unbuilt.
function(tervun_check_listed pattern)
  file(GLOB present RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  list(REMOVE_ITEM present ${ARGN})
  if(present)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: not listed: ${present}")
  endif()
endfunction()
