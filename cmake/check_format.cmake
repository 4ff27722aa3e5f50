# Every C and C++ source of the project kept to its .clang-format (cmake -P):
#   -DSOURCE_DIR=<project folder> -DCLANG_FORMAT=<clang-format or empty> -DGIT=<git or empty>
# The sources are the files git lists there, committed or new and not ignored, so a source in
# any folder counts and nothing of a build tree does. Without clang-format, or outside a git
# checkout, the check is skipped, with the reason.
cmake_minimum_required(VERSION 3.25)
if(NOT CLANG_FORMAT)
  message("SKIPPED: clang-format is not installed (scripts/install-deps.sh installs it)")
  return()
endif()
if(NOT GIT)
  message("SKIPPED: git is not installed; the check takes the sources git lists")
  return()
endif()
# A CI clone may belong to another user than the one running the tests: git then refuses the
# folder unless it is named safe for this call.
execute_process(COMMAND ${GIT} -c safe.directory=${SOURCE_DIR} -c core.quotePath=false
                        ls-files --cached --others --exclude-standard
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE listed
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message("SKIPPED: ${SOURCE_DIR} is not a git checkout; the check takes the sources git lists:\n"
          "${errors}")
  return()
endif()
string(REPLACE "\n" ";" listed "${listed}")
set(sources "")
foreach(file IN LISTS listed)
  # Listed but deleted in the work tree: nothing to check.
  if(file MATCHES "\\.(c|cc|cpp|cxx|h|hh|hpp|hxx)$" AND EXISTS ${SOURCE_DIR}/${file})
    list(APPEND sources ${file})
  endif()
endforeach()
if(NOT sources)
  message(FATAL_ERROR "git lists no C or C++ source in ${SOURCE_DIR}")
endif()
list(REMOVE_DUPLICATES sources)
list(SORT sources)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Sources off .clang-format (clang-format -i fixes them):\n${errors}")
endif()
