# Runs a Qt test program with -functions and fails unless it lists exactly the test functions
# registered for it at configure time (FUNCTIONS, comma-separated): a slot that the source
# reading missed would otherwise never run.
execute_process(COMMAND ${PROGRAM} -functions
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -functions failed (${result}):\n${errors}")
endif()
string(REGEX MATCHALL "[A-Za-z0-9_]+\\(\\)" listed "${output}")
list(TRANSFORM listed REPLACE "\\(\\)$" "")
list(SORT listed)
string(REPLACE "," ";" registered "${FUNCTIONS}")
list(SORT registered)
if(NOT listed STREQUAL registered)
  message(FATAL_ERROR "${PROGRAM} runs the functions\n  ${listed}\nbut the tests registered are\n"
    "  ${registered}\nDeclare each test function on a line of its own as \"    void name();\".")
endif()
