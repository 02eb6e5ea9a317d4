# Writes the manual page of orvendal-cli from the program's own --help texts: the usage, then one
# section per command with that command's --help. Run at build time, so the page always matches
# the program it ships with.
#
#   cmake -DCLI=path/to/orvendal-cli -DVERSION=1.204 -DOUT=orvendal-cli.1 -P make_man_page.cmake

foreach(_v CLI VERSION OUT)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "make_man_page.cmake needs -D${_v}=...")
  endif()
endforeach()

execute_process(COMMAND "${CLI}" --help OUTPUT_VARIABLE _usage RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${CLI} --help failed: ${_rc}")
endif()

# Text as roff: backslashes doubled, a line that begins with a dot or an apostrophe protected.
function(_orv_roff text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The commands: the lines of the "commands:" block of the usage, "  NAME ...".
string(REGEX MATCH "commands:\n(.*)" _block "${_usage}")
string(REGEX REPLACE "\n\n.*" "" _block "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "(^|\n)  [a-z][a-z0-9-]*" _names "${_block}")
set(_commands "")
foreach(_n IN LISTS _names)
  string(STRIP "${_n}" _n)
  list(APPEND _commands "${_n}")
endforeach()
# A command the usage lists on two lines (update DIR, update --fleet) has one section.
list(REMOVE_DUPLICATES _commands)
if(NOT _commands)
  message(FATAL_ERROR "no commands in the usage of ${CLI}")
endif()

_orv_roff("${_usage}" _usage_roff)
set(_page ".TH ORVENDAL-CLI 1 \"\" \"Orvendal ${VERSION}\" \"User Commands\"
.SH NAME
orvendal-cli \\- compile, check and decode configurations of Arvelon gateways
.SH SYNOPSIS
.B orvendal-cli
[\\fB\\-\\-help\\fR] [\\fB\\-\\-version\\fR]
.I COMMAND
[\\fIARGS\\fR...]
.SH DESCRIPTION
.B orvendal-cli
does what the windows of the configurator
.BR orvendal (1)
and its \"Update Device\" do with a configuration folder, without a window.
.PP
.nf
${_usage_roff}
.fi
.SH COMMANDS
")
foreach(_c IN LISTS _commands)
  execute_process(COMMAND "${CLI}" "${_c}" --help OUTPUT_VARIABLE _help RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${CLI} ${_c} --help failed: ${_rc}")
  endif()
  _orv_roff("${_help}" _help_roff)
  string(APPEND _page ".SS ${_c}\n.nf\n${_help_roff}\n.fi\n")
endforeach()
string(APPEND _page ".SH FILES
.TP
.I LANGUAGE/<name>.lng
language files beside the program; an installed program also reads them from
.IR $XDG_DATA_HOME/Orvendal/LANGUAGE ,
by default
.IR ~/.local/share/Orvendal/LANGUAGE .
.SH SEE ALSO
.BR orvendal (1)
")
file(WRITE "${OUT}" "${_page}")
