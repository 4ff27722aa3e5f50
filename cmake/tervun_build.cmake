# Functions the deliverables share: the export map and its check, the check that a folder's
# test sources are all listed, and the GoogleTest programs of the tests.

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

# tervun_gtest_programs(<prefix> SOURCES <file>... LINK <library>... [SUPPORT <file>...]
#                       [INCLUDES <folder>...] [TEST_PREFIX <text>] [ENVIRONMENT <var=value>...])
# One GoogleTest program <prefix>_<stem> for each of SOURCES, built with the SUPPORT sources and
# GoogleTest's main, linked with LINK, its tests registered as they are listed when the tests
# run, named TEST_PREFIX followed by the test's own name and run with ENVIRONMENT.
function(tervun_gtest_programs prefix)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "TEST_PREFIX"
    "SOURCES;SUPPORT;LINK;INCLUDES;ENVIRONMENT")
  set(discovery DISCOVERY_MODE PRE_TEST)
  if(ARG_TEST_PREFIX)
    list(APPEND discovery TEST_PREFIX ${ARG_TEST_PREFIX})
  endif()
  if(ARG_ENVIRONMENT)
    list(APPEND discovery PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(stem ${source} NAME_WE)
    set(target ${prefix}_${stem})
    add_executable(${target} ${source} ${ARG_SUPPORT})
    target_link_libraries(${target} PRIVATE ${ARG_LINK} GTest::gtest_main GTest::gmock)
    target_include_directories(${target} PRIVATE ${ARG_INCLUDES})
    gtest_discover_tests(${target} ${discovery})
  endforeach()
endfunction()
