# cmake -DLIBRARY=... -DOBJDUMP=... -DCXXFILT=... -P check_exports_pe.cmake
#
# The DLL's export table holds members of the class Tolvane and nothing else,
# parse and serialize among them, under the DLL's own file name.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/exports.cmake")

run("${OBJDUMP}" -p "${LIBRARY}")
set(headers "${output}")
set(failures "")

get_filename_component(file "${LIBRARY}" NAME)
if(NOT headers MATCHES "\nName[ \t]+[0-9a-f]+ ([^\n]+)\n")
    list(APPEND failures "no export directory")
elseif(NOT CMAKE_MATCH_1 STREQUAL file)
    list(APPEND failures "the export directory names ${CMAKE_MATCH_1}, not ${file}")
endif()

if(NOT headers MATCHES "\\[Ordinal/Name Pointer\\] Table\n(([ \t]+\\[ *[0-9]+\\] [^\n]+\n)*)")
    list(APPEND failures "no export name table")
endif()
string(REGEX REPLACE "[ \t]*\\[ *[0-9]+\\] " "" mangled "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "[^\n]+" mangled "${mangled}")
set(names "")
if(mangled)
    run("${CXXFILT}" ${mangled})
    set(demangled "${output}")
    string(REGEX MATCHALL "[^\n]+" names "${demangled}")
endif()
message(STATUS "exports:\n  ${names}")

foreach(name IN LISTS names)
    if(NOT name IN_LIST allowed_exports)
        list(APPEND failures "exported outside class Tolvane's four members: ${name}")
    endif()
endforeach()
foreach(required IN LISTS required_exports)
    if(NOT required IN_LIST names)
        list(APPEND failures "not exported: ${required}")
    endif()
endforeach()

report_failures("export table")
