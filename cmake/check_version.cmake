# A CTest step: PROGRAM --version must print EXPECTED and one line end, and exit 0.
#   cmake -DPROGRAM=... -DEXPECTED=1.204 -P check_version.cmake
execute_process(COMMAND "${PROGRAM}" --version
                OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0 OR NOT _out STREQUAL "${EXPECTED}\n")
  message(FATAL_ERROR "${PROGRAM} --version: exit ${_rc}, printed \"${_out}\" (expected "
                      "\"${EXPECTED}\" and a line end)\n${_err}")
endif()
