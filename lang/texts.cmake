# The text ids and the generation of a text table from one language's file: shared by the
# language modules and by the program, which carries the German and English texts built in for
# where no module can be loaded.

# Every text id, ascending; each language gives a text for each.
set(TERVUN_TEXT_IDS
  100 101 102 103 104 105 106 107 108
  200 201 202 203 204 205 206 207
  300 301 302 303
  400 401 403 404 405 406
  500 501 502 503 504 505 506 507 508 509 510 511 512 513
  600 700 701 702
  # The program's own texts beyond those: language tag, update logo caption, messages, file
  # dialog filters, version lines, usage terms.
  800 801 810 811 812 813 814 815 816 817 820 821 822 830 831 840
  1525)
# The texts that take one argument at "%s".
set(TERVUN_TEXT_PATTERNS 403 507 510 511)
set(TERVUN_LANGUAGES german english)
set(TERVUN_TEXTS_DIR ${CMAKE_CURRENT_LIST_DIR}/texts)
set(TERVUN_TEXT_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/generate_texts.cmake)

# The table LangTexts of `language` (texts/<language>.json) into the header `output`.
function(tervun_text_table language output)
  string(REPLACE ";" "," ids_arg "${TERVUN_TEXT_IDS}")
  string(REPLACE ";" "," patterns_arg "${TERVUN_TEXT_PATTERNS}")
  set(texts ${TERVUN_TEXTS_DIR}/${language}.json)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DTEXTS=${texts} -DOUTPUT=${output}
            -DIDS=${ids_arg} -DPATTERNS=${patterns_arg} -P ${TERVUN_TEXT_GENERATOR}
    DEPENDS ${texts} ${TERVUN_TEXT_GENERATOR}
    COMMENT "Text table of ${language}"
    VERBATIM)
endfunction()
