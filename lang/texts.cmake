# The text ids and the generation of a text table from one language's file: shared by the
# language modules and by the program, which carries the German and English texts built in for
# where no module can be loaded.

# Every text id, ascending, and the patterns among them (one argument at "%s"), read from the
# list the program compiles too; each language gives a text for each id.
set(TERVUN_TEXT_LIST ${PROJECT_SOURCE_DIR}/abi/text_ids.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TERVUN_TEXT_LIST})
file(STRINGS ${TERVUN_TEXT_LIST} text_lines)
set(TERVUN_TEXT_IDS "")
set(TERVUN_TEXT_PATTERNS "")
foreach(line IN LISTS text_lines)
  if(line MATCHES "^(//.*)?$")
    continue()
  endif()
  if(NOT line MATCHES
     "^TERVUN_TEXT\\(([A-Za-z][A-Za-z0-9]*), ([1-9][0-9]*), (Shown|Kept8|Kept16|Program), ([01])\\)$")
    message(FATAL_ERROR "${TERVUN_TEXT_LIST}: not an entry: ${line}")
  endif()
  set(id ${CMAKE_MATCH_2})
  set(arguments ${CMAKE_MATCH_4})
  if(id IN_LIST TERVUN_TEXT_IDS)
    message(FATAL_ERROR "${TERVUN_TEXT_LIST}: the id ${id} is given twice")
  endif()
  list(APPEND TERVUN_TEXT_IDS ${id})
  if(arguments EQUAL 1)
    list(APPEND TERVUN_TEXT_PATTERNS ${id})
  endif()
endforeach()
list(SORT TERVUN_TEXT_IDS COMPARE NATURAL)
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
    DEPENDS ${texts} ${TERVUN_TEXT_LIST} ${TERVUN_TEXT_GENERATOR}
    COMMENT "Text table of ${language}"
    VERBATIM)
endfunction()
