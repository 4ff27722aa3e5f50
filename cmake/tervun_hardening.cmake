# The hardening a Debian build applies to what it ships: stack protector, fortified libc calls,
# stack clash and control-flow protection, position independent executables, and a read-only
# relocation table resolved at start (the program handles passphrases).
include(CheckCCompilerFlag)
include(CheckCSourceCompiles)
include(CheckPIESupported)

check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# TERVUN_HARDENING_FLAGS: the code generation flags in use (the hardening test looks for them).
set(TERVUN_HARDENING_FLAGS -fstack-protector-strong)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "TERVUN_HAS${flag}" var)
  check_c_compiler_flag(${flag} ${var})
  if(${var})
    list(APPEND TERVUN_HARDENING_FLAGS ${flag})
  endif()
endforeach()
add_compile_options(${TERVUN_HARDENING_FLAGS})

# Level 3 where the compiler can size objects at run time; fortification needs optimisation,
# so a Debug build goes without. A level the compiler sets by itself is replaced.
set(CMAKE_REQUIRED_FLAGS "-O2")
check_c_source_compiles("
  #if !defined(__has_builtin) || !__has_builtin(__builtin_dynamic_object_size)
  #error no dynamic object size
  #endif
  int main(void) { return 0; }" TERVUN_HAS_FORTIFY3)
unset(CMAKE_REQUIRED_FLAGS)
if(TERVUN_HAS_FORTIFY3)
  set(TERVUN_FORTIFY_LEVEL 3)
else()
  set(TERVUN_FORTIFY_LEVEL 2)
endif()
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${TERVUN_FORTIFY_LEVEL}>")

add_link_options(-Wl,-z,relro,-z,now)
