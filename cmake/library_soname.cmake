# The soname of a shared library the build compiles against, and the Debian package that holds it.
# The programs load libzip, libcrypto and libcurl themselves (dlopen) with the function types of
# the headers they were compiled with: they must load that very library version, not whichever
# other one a system has, whose interface may differ.

# orvendal_library_soname(<out> <library file>): the SONAME of the library file (the link the
# linker would follow, resolved), read with readelf or objdump. Fails the configuration when the
# file has none: a static library or a link to nothing cannot be loaded at run time.
function(orvendal_library_soname out library)
  set(_soname "")
  if(library AND EXISTS "${library}")
    get_filename_component(_real "${library}" REALPATH)
    if(CMAKE_READELF)
      execute_process(COMMAND "${CMAKE_READELF}" -d "${_real}" OUTPUT_VARIABLE _dyn
                      ERROR_QUIET RESULT_VARIABLE _rc)
      if(_rc EQUAL 0 AND _dyn MATCHES "Library soname: \\[([^\n]*)\\]")
        set(_soname "${CMAKE_MATCH_1}")
      endif()
    endif()
    if(NOT _soname AND CMAKE_OBJDUMP)
      execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${_real}" OUTPUT_VARIABLE _dyn
                      ERROR_QUIET RESULT_VARIABLE _rc)
      if(_rc EQUAL 0 AND _dyn MATCHES "SONAME +([^ \n]+)")
        set(_soname "${CMAKE_MATCH_1}")
      endif()
    endif()
  endif()
  if(NOT _soname)
    message(FATAL_ERROR "Cannot read the soname of \"${library}\": the program loads this "
                        "library at run time and needs its shared library (with readelf or "
                        "objdump to read it).")
  endif()
  set(${out} "${_soname}" PARENT_SCOPE)
endfunction()

# orvendal_soname_package(<out> <library file> <soname> <fallback>): the Debian package that
# installed the library <soname> beside <library file>, as dpkg knows it; <fallback> where dpkg
# does not know it (another system, a library built by hand).
function(orvendal_soname_package out library soname fallback)
  set(_package "")
  find_program(ORVENDAL_DPKG dpkg)
  if(ORVENDAL_DPKG AND library)
    get_filename_component(_dir "${library}" DIRECTORY)
    get_filename_component(_real_dir "${_dir}" REALPATH)
    foreach(_path "${_dir}/${soname}" "${_real_dir}/${soname}")
      execute_process(COMMAND "${ORVENDAL_DPKG}" -S "${_path}" OUTPUT_VARIABLE _owner
                      ERROR_QUIET RESULT_VARIABLE _rc)
      # "libzip4:amd64: /usr/lib/x86_64-linux-gnu/libzip.so.4"
      if(_rc EQUAL 0 AND _owner MATCHES "^([^:, \n]+)")
        set(_package "${CMAKE_MATCH_1}")
        break()
      endif()
    endforeach()
  endif()
  if(NOT _package)
    set(_package "${fallback}")
  endif()
  set(${out} "${_package}" PARENT_SCOPE)
endfunction()
