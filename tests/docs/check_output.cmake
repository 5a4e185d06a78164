# cmake -DPROGRAM=... -DEXPECTED=... [-DEMULATOR=...] -P check_output.cmake
#
# Runs PROGRAM (through EMULATOR in a cross build), which must succeed and
# print EXPECTED and a newline. PASS_REGULAR_EXPRESSION alone would let a
# failing exit status pass.

cmake_minimum_required(VERSION 3.21)

execute_process(COMMAND ${EMULATOR} "${PROGRAM}" RESULT_VARIABLE rc OUTPUT_VARIABLE out)
# A Windows C runtime writes standard output in text mode.
string(REPLACE "\r\n" "\n" out "${out}")
if(NOT rc EQUAL 0 OR NOT out STREQUAL "${EXPECTED}\n")
    message(FATAL_ERROR "${PROGRAM} exited with ${rc} and printed '${out}', "
        "expected '${EXPECTED}'")
endif()
