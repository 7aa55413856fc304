# SPDX-License-Identifier: GPL-3.0-or-later
# Runs "ENGINE bench" (through the list RUNNER, an emulator, if given) and
# compares the node count of its last line with the count in the file
# EXPECTED. The count is the same on every run of a build, so any difference
# is a change of the search or the evaluation.
file(STRINGS "${EXPECTED}" expected LIMIT_COUNT 1)
string(STRIP "${expected}" expected)
execute_process(COMMAND ${RUNNER} "${ENGINE}" bench OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "bench ended with status ${rc}:\n${out}${err}")
endif()
if(NOT out MATCHES "\n([0-9]+) nodes [0-9]+ nps\n$")
  message(FATAL_ERROR "bench printed no node count:\n${out}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL expected)
  message(FATAL_ERROR "bench searched ${CMAKE_MATCH_1} nodes; ${EXPECTED} expects ${expected}")
endif()
message(STATUS "bench: ${expected} nodes")
