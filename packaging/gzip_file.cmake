# Compresses IN into OUT as Debian wants it (gzip -9n: best, without name or time stamp).
#   cmake -DGZIP=gzip -DIN=file -DOUT=file.gz -P gzip_file.cmake
execute_process(COMMAND "${GZIP}" -9nc "${IN}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "gzip ${IN} failed: ${_rc}")
endif()
