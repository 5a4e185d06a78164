# cmake -DLIBRARY=... -DELF_DUMP=... -DABIDIFF=... -DBASELINE=... -DBASELINE_VERSION=...
#       -DSUPPRESSIONS=... -DVERSION=... -P check_abi.cmake
#
# The library's binary interface against that of the last release, described
# by abidw in BASELINE. Any difference fails unless the version says so: a
# new soname for a change that breaks callers, a higher minor version for
# functions that were only added. Either way the baseline is then made anew
# from the release (docs/testing.md says how).

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/elf.cmake")

# Without DWARF abidiff compares symbol names alone, and passes a changed
# return type.
elf_load("${LIBRARY}")
if(NOT elf_sections MATCHES " \\.debug_info ")
    message("SKIPPED: ${LIBRARY} has no debug information (build with -g, as RelWithDebInfo does)")
    return()
endif()

execute_process(COMMAND "${ABIDIFF}" --suppressions "${SUPPRESSIONS}" "${BASELINE}" "${LIBRARY}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE report ERROR_VARIABLE err)
message(STATUS "abidiff against ${BASELINE_VERSION}: ${rc}\n${report}${err}")
if(rc EQUAL 0)
    return()
endif()
# abidiff's status is a bit field: 1 an error, 2 a usage error, 4 a change,
# 8 a change that breaks callers.
if(rc MATCHES "^[0-9]+$")
    math(EXPR errors "${rc} & 3")
endif()
if(NOT rc MATCHES "^[0-9]+$" OR NOT errors EQUAL 0)
    message(FATAL_ERROR "abidiff failed (${rc}):\n${err}")
endif()

file(READ "${BASELINE}" head LIMIT 200)
string(REGEX MATCH "soname='([^']*)'" _ "${head}")
set(baseline_soname "${CMAKE_MATCH_1}")
if(NOT elf_dynamic MATCHES "\\(SONAME\\)[^[]*\\[([^]]*)\\]")
    message(FATAL_ERROR "${LIBRARY} names no soname:\n${elf_dynamic}")
endif()
set(soname "${CMAKE_MATCH_1}")
if(NOT soname STREQUAL baseline_soname)
    message(STATUS "The soname is ${soname}, not ${baseline_soname}: the interface may change.")
    return()
endif()

string(REGEX MATCH "^[0-9]+\\.[0-9]+" minor "${VERSION}")
string(REGEX MATCH "^[0-9]+\\.[0-9]+" baseline_minor "${BASELINE_VERSION}")
if(rc EQUAL 4 AND minor VERSION_GREATER baseline_minor
        AND report MATCHES "Functions changes summary: 0 Removed, 0 Changed,"
        AND report MATCHES "Variables changes summary: 0 Removed, 0 Changed,")
    message(STATUS "${VERSION} adds to the interface of ${BASELINE_VERSION}, as a minor release may.")
    return()
endif()
message(FATAL_ERROR "The binary interface differs from ${BASELINE_VERSION}'s, yet version "
    "${VERSION} and soname ${soname} promise the same one:\n${report}")
