# The numbers of a version record (version_note.h) as compile definitions of its one source
# file, taken from the project version: missing parts count as 0.
function(tervun_version_record source)
  set(numbers)
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(number "${PROJECT_VERSION_${part}}")
    if(number STREQUAL "")
      set(number 0)
    endif()
    list(APPEND numbers ${number})
  endforeach()
  list(GET numbers 0 major)
  list(GET numbers 1 minor)
  list(GET numbers 2 release)
  list(GET numbers 3 build)
  set_property(SOURCE ${source} APPEND PROPERTY COMPILE_DEFINITIONS
    TERVUN_VERSION_MAJOR=${major} TERVUN_VERSION_MINOR=${minor}
    TERVUN_VERSION_RELEASE=${release} TERVUN_VERSION_BUILD=${build}
    TERVUN_VERSION_TEXT="${major}.${minor}.${release}.${build}")
endfunction()
