# cmake -DPROGRAM=... -DEXPECTED=... -P check_output.cmake
#
# Runs PROGRAM, which must succeed and print EXPECTED and a newline.
# (PASS_REGULAR_EXPRESSION alone would let a failing exit status pass.)

cmake_minimum_required(VERSION 3.21)

execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "${EXPECTED}\n")
    message(FATAL_ERROR "${PROGRAM} exited with ${rc} and printed '${out}', "
        "expected '${EXPECTED}'")
endif()
