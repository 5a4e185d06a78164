# cmake -DQDOC_COMMAND=... -DQHELPGENERATOR=... -DWORK_DIR=... -P check_reference.cmake
#
# Makes the API reference anew, as the build does: any warning of qdoc, and
# any link that qhelpgenerator's check finds pointing outside the help
# project, fails.

cmake_minimum_required(VERSION 3.21)

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND ${QDOC_COMMAND} -outputdir "${WORK_DIR}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "[^\n]*warning:[^\n]*(\n    [^\n]*)*" warnings "${out}${err}")
if(NOT rc EQUAL 0 OR warnings)
    list(JOIN warnings "\n" warnings)
    message(FATAL_ERROR "qdoc exited with ${rc}:\n${warnings}\n${out}${err}")
endif()

execute_process(COMMAND "${QHELPGENERATOR}" -c "${WORK_DIR}/tolvane.qhp" -o "${WORK_DIR}/tolvane.qch"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR "${out}${err}" MATCHES "[Ww]arning|[Ee]rror")
    message(FATAL_ERROR "qhelpgenerator -c exited with ${rc}:\n${out}${err}")
endif()
