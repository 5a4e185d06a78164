# cmake -DPROGRAM=... -DEXPECTED=...|-DEXPECTED_FROM=source [-DEMULATOR=...] -P check_output.cmake
#
# Runs PROGRAM (through EMULATOR in a cross build), which must succeed and
# print EXPECTED and a newline. PASS_REGULAR_EXPRESSION alone would let a
# failing exit status pass. EXPECTED_FROM takes the lines from a source file
# instead: the // comments between its two "//! [output]" markers.

cmake_minimum_required(VERSION 3.21)

if(EXPECTED_FROM)
    file(READ "${EXPECTED_FROM}" source)
    if(NOT source MATCHES "//! \\[output\\]\n(.*)//! \\[output\\]")
        message(FATAL_ERROR "${EXPECTED_FROM} has no output between //! [output] markers")
    endif()
    string(REGEX REPLACE "(^|\n)// " "\\1" EXPECTED "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "\n$" "" EXPECTED "${EXPECTED}")
endif()

execute_process(COMMAND ${EMULATOR} "${PROGRAM}" RESULT_VARIABLE rc OUTPUT_VARIABLE out)
# A Windows C runtime writes standard output in text mode.
string(REPLACE "\r\n" "\n" out "${out}")
if(NOT rc EQUAL 0 OR NOT out STREQUAL "${EXPECTED}\n")
    message(FATAL_ERROR "${PROGRAM} exited with ${rc} and printed '${out}', "
        "expected '${EXPECTED}'")
endif()
