# Every C and C++ source of the project kept to its .clang-format (cmake -P):
#   -DSOURCE_DIR=<project folder> -DCLANG_FORMAT=<clang-format or empty>
# Without clang-format the check is skipped, with the reason.
cmake_minimum_required(VERSION 3.25)
if(NOT CLANG_FORMAT)
  message("SKIPPED: clang-format is not installed (scripts/install-deps.sh installs it)")
  return()
endif()
set(sources "")
foreach(dir IN ITEMS abi app core engine fuzz lang test_support)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${dir}/*.c ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h)
  list(APPEND sources ${found})
endforeach()
list(SORT sources)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Sources off .clang-format (clang-format -i fixes them):\n${errors}")
endif()
