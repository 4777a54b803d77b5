# circuiteer-cli as a script uses it: make a sandbox, recognise it, check every file.
file(REMOVE_RECURSE "${WORK}")
# An empty configuration folder of this test's own, beside WORK (the sandbox needs WORK empty):
# no config.ini of the developer's is read.
file(REMOVE_RECURSE "${WORK}-config")
file(MAKE_DIRECTORY "${WORK}-config")
set(ENV{CIRCUITEER_CONFIG_DIR} "${WORK}-config")

execute_process(COMMAND "${CLI}" sandbox "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "sandbox failed: ${rc}")
endif()

execute_process(COMMAND "${CLI}" --game "${WORK}" detect --json
                RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "detect failed: ${rc}\n${out}")
endif()
string(JSON size GET "${out}" Size)
string(JSON names GET "${out}" NamesOffset)
string(JSON first GET "${out}" TrackFiles 0 TrackFile)
if(NOT size EQUAL 5707881 OR NOT names EQUAL 5687337 OR NOT first STREQUAL "circuits\\f1ct01.dat")
    message(FATAL_ERROR "detect reported ${size} ${names} ${first}")
endif()

file(GLOB tracks "${WORK}/circuits/*.dat")
execute_process(COMMAND "${CLI}" checksum ${tracks} "${WORK}/f1gstate.sav"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out)
string(REGEX MATCHALL "  OK\n" oks "${out}")
list(LENGTH oks count)
if(NOT rc EQUAL 0 OR NOT count EQUAL 17)
    message(FATAL_ERROR "checksum: ${rc}\n${out}")
endif()

# A damaged file is BAD (exit 1) until --fix rewrites its words.
file(APPEND "${WORK}/f1gstate.sav" "x")
execute_process(COMMAND "${CLI}" checksum "${WORK}/f1gstate.sav" RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 1 OR NOT out MATCHES "BAD")
    message(FATAL_ERROR "damaged file not reported: ${rc}\n${out}")
endif()
execute_process(COMMAND "${CLI}" checksum --fix "${WORK}/f1gstate.sav" RESULT_VARIABLE rc OUTPUT_VARIABLE out)
execute_process(COMMAND "${CLI}" checksum "${WORK}/f1gstate.sav" RESULT_VARIABLE rc2)
if(NOT rc EQUAL 0 OR NOT out MATCHES "fixed" OR NOT rc2 EQUAL 0)
    message(FATAL_ERROR "--fix: ${rc} ${rc2}\n${out}")
endif()

# Usage errors exit 2; a sandbox refuses a folder that is not empty.
execute_process(COMMAND "${CLI}" detect --bogus RESULT_VARIABLE rc ERROR_QUIET OUTPUT_QUIET)
if(NOT rc EQUAL 2)
    message(FATAL_ERROR "usage error gave ${rc}")
endif()
execute_process(COMMAND "${CLI}" sandbox "${WORK}" RESULT_VARIABLE rc ERROR_QUIET OUTPUT_QUIET)
if(NOT rc EQUAL 1)
    message(FATAL_ERROR "sandbox over a full folder gave ${rc}")
endif()
file(REMOVE_RECURSE "${WORK}")
file(REMOVE_RECURSE "${WORK}-config")
