# Compiler warnings of the project's own code (every target links orvendal_warnings) and the
# standard library's checks of debug and sanitizer builds.
#
#   ORVENDAL_WERROR              warnings are errors. On in every preset, and so in CI; off by
#                                default, so that a newer compiler's new warnings do not break
#                                the build of someone who only wants the program.
#
# Shadowed names and implicit narrowing or sign conversions are always reported: the device
# image is full of fixed-width fields, and a value that loses bits or changes sign on its way
# into one must say so with a static_cast (a value wider than its field keeps its low bits; that
# is the image's rule, and the cast marks the place). There is no switch to turn them off:
# ORVENDAL_WERROR is the one knob for a compiler that reports more than ours does.

option(ORVENDAL_WERROR "Treat warnings in the project's own code as errors" OFF)

add_library(orvendal_warnings INTERFACE)
target_compile_options(orvendal_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter
                                                    -Wshadow -Wconversion -Wsign-conversion)
if(ORVENDAL_WERROR)
  target_compile_options(orvendal_warnings INTERFACE -Werror)
endif()
# GCC 12 reports std::string appends as overlapping copies at -O3 (GCC bug 105329): a false
# positive in the standard library's inlined code, not in ours.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(orvendal_warnings INTERFACE -Wno-restrict)
endif()

# The standard library's checks (_GLIBCXX_ASSERTIONS): every index and iterator it sees
# (operator[] of vector, string and array, front() of an empty container, ...) is checked, and the
# program aborts at the first fault. On in Debug builds and in the sanitizer preset, whose test run
# is where ./test.sh meets them. They do not change the library's ABI, so everything else still
# links against them.
#
#   ORVENDAL_STDLIB_ASSERTIONS   ON, OFF, or DEBUG (the default): in Debug builds only
set(ORVENDAL_STDLIB_ASSERTIONS DEBUG CACHE STRING
    "The standard library's index and iterator checks: ON, OFF or DEBUG (Debug builds only)")
set_property(CACHE ORVENDAL_STDLIB_ASSERTIONS PROPERTY STRINGS ON OFF DEBUG)
if(ORVENDAL_STDLIB_ASSERTIONS STREQUAL "DEBUG")
  add_compile_definitions($<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
elseif(ORVENDAL_STDLIB_ASSERTIONS)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()
