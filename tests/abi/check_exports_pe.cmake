# cmake -DLIBRARY=... -DOBJDUMP=... -DCXXFILT=... -P check_exports_pe.cmake
#
# The DLL's export table holds members of the class Tolvane and nothing else,
# parse and serialize among them, under the DLL's own file name.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/run.cmake")

run(headers "${OBJDUMP}" -p "${LIBRARY}")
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
    run(demangled "${CXXFILT}" ${mangled})
    string(REGEX MATCHALL "[^\n]+" names "${demangled}")
endif()
message(STATUS "exports:\n  ${names}")

set(allowed
    "Tolvane::parse(QString const&, QVariant&)"
    "Tolvane::serialize(QVariant const&, QString&)"
    "Tolvane::operator=(Tolvane const&)"
    "Tolvane::operator=(Tolvane&&)")
foreach(name IN LISTS names)
    if(NOT name IN_LIST allowed)
        list(APPEND failures "exported outside class Tolvane's four members: ${name}")
    endif()
endforeach()
foreach(required "Tolvane::parse(QString const&, QVariant&)"
        "Tolvane::serialize(QVariant const&, QString&)")
    if(NOT required IN_LIST names)
        list(APPEND failures "not exported: ${required}")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "export table:\n  ${text}")
endif()
