# Runs at build time: the copyright file, whose licence is the usage terms the program shows
# (taken from the German language texts, so that the two cannot drift apart), and the gzipped
# changelog and man page. Expects TEXTS, COPYRIGHT_IN, CHANGELOG, MAN, OUT_DIR, GZIP, WEB_HOST.

file(READ "${TEXTS}" texts)
string(JSON terms ERROR_VARIABLE error GET "${texts}" "840")
if(error OR terms STREQUAL "")
  message(FATAL_ERROR "no usage terms (text 840) in ${TEXTS}")
endif()
# A licence text in the copyright format: every line indented, empty lines as " .".
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " TERVUN_TERMS " ${terms}")
set(TERVUN_WEB_HOST "${WEB_HOST}")
configure_file("${COPYRIGHT_IN}" "${OUT_DIR}/copyright" @ONLY)

foreach(file IN ITEMS "${CHANGELOG}" "${MAN}")
  get_filename_component(name "${file}" NAME)
  # -n: no name and no time stamp in the header, so the package builds the same every time.
  execute_process(COMMAND "${GZIP}" -9nc "${file}" OUTPUT_FILE "${OUT_DIR}/${name}.gz"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
endforeach()
