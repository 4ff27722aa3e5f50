# The project version for the code that names it, so that a version bump is the one edit of
# project(): a target that links tervun_version gets TERVUN_VERSION_MAJOR, _MINOR, _RELEASE and
# _BUILD (missing parts count as 0), the four-part text TERVUN_VERSION_TEXT of the version
# records and the three-part text TERVUN_VERSION_SHORT that the program shows.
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
add_library(tervun_version INTERFACE)
target_compile_definitions(tervun_version INTERFACE
  TERVUN_VERSION_MAJOR=${major} TERVUN_VERSION_MINOR=${minor}
  TERVUN_VERSION_RELEASE=${release} TERVUN_VERSION_BUILD=${build}
  TERVUN_VERSION_TEXT="${major}.${minor}.${release}.${build}"
  TERVUN_VERSION_SHORT="${major}.${minor}.${release}")
