# cmake -DLIBRARY=... -DREADELF=... -DCXXFILT=... -P check_exports.cmake
#
# The library's dynamic interface is the class Tolvane and nothing else, and
# nothing in it keeps the library from being unloaded.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/exports.cmake")

set(failures "")

# The dynamic symbol table, demangled. Every symbol the library defines is
# one of class Tolvane's members and an ordinary global function; none,
# undefined ones included, has GNU unique binding, which makes the library
# NODELETE; no object or thread-local symbol is defined.
run("${READELF}" -W --dyn-syms "${LIBRARY}" COMMAND "${CXXFILT}")
message(STATUS "readelf --dyn-syms | c++filt:\n${output}")
string(REGEX MATCHALL "[^\n]+" lines "${output}")
set(found "")
foreach(line IN LISTS lines)
    # Num: Value Size Type Bind Vis Ndx Name
    if(NOT line MATCHES "^ *[0-9]+: +[0-9a-f]+ +[0-9x]+ +([A-Z_]+) +([A-Z_]+) +[A-Z_]+ +([A-Z0-9]+) +(.*)$")
        continue()
    endif()
    set(type "${CMAKE_MATCH_1}")
    set(bind "${CMAKE_MATCH_2}")
    set(index "${CMAKE_MATCH_3}")
    set(name "${CMAKE_MATCH_4}")
    if(bind STREQUAL "UNIQUE")
        list(APPEND failures "GNU unique symbol (makes the library NODELETE): ${name}")
    endif()
    # Local entries (section symbols) bind nothing outside.
    if(index STREQUAL "UND" OR bind STREQUAL "LOCAL")
        continue()
    endif()
    if(NOT name IN_LIST allowed_exports)
        list(APPEND failures "exported outside class Tolvane's four members: ${type} ${bind} ${name}")
    elseif(NOT type STREQUAL "FUNC" OR NOT bind STREQUAL "GLOBAL")
        list(APPEND failures "not an ordinary function symbol: ${type} ${bind} ${name}")
    endif()
    list(APPEND found "${name}")
endforeach()
foreach(required IN LISTS required_exports)
    if(NOT required IN_LIST found)
        list(APPEND failures "not exported: ${required}")
    endif()
endforeach()

run("${READELF}" -W -d "${LIBRARY}")
set(dynamic "${output}")
if(dynamic MATCHES "FLAGS_1[^\n]*NODELETE")
    list(APPEND failures "DF_1_NODELETE is set: the library can never be unloaded")
endif()
if(dynamic MATCHES "TEXTREL")
    list(APPEND failures "text relocations")
endif()
run("${READELF}" -W -l "${LIBRARY}")
set(segments "${output}")
if(segments MATCHES "\n *TLS ")
    list(APPEND failures "a TLS segment: the library has thread-local data")
endif()

report_failures("export surface")
