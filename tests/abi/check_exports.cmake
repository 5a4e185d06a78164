# cmake -DLIBRARY=... -DNM=... -DREADELF=... -P check_exports.cmake
#
# The library's dynamic interface is the class Tolvane and nothing else, and
# nothing in it keeps the library from being unloaded.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/run.cmake")

set(failures "")

# Every dynamic symbol that the library defines, demangled.
run(defined "${NM}" -D --defined-only --demangle "${LIBRARY}")
message(STATUS "nm -D --defined-only --demangle:\n${defined}")
string(REGEX MATCHALL "[^\n]+" lines "${defined}")
set(allowed
    "Tolvane::parse(QString const&, QVariant&)"
    "Tolvane::serialize(QVariant const&, QString&)"
    "Tolvane::operator=(Tolvane const&)"
    "Tolvane::operator=(Tolvane&&)")
set(found "")
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) (.+)$")
        list(APPEND failures "unexpected nm line: ${line}")
        continue()
    endif()
    set(type "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(type STREQUAL "u")
        list(APPEND failures "GNU unique symbol (makes the library NODELETE): ${name}")
    endif()
    if(NOT name IN_LIST allowed)
        list(APPEND failures "exported outside class Tolvane's four members: ${type} ${name}")
    elseif(NOT type STREQUAL "T")
        list(APPEND failures "not an ordinary function symbol: ${type} ${name}")
    endif()
    list(APPEND found "${name}")
endforeach()
foreach(required "Tolvane::parse(QString const&, QVariant&)"
        "Tolvane::serialize(QVariant const&, QString&)")
    if(NOT required IN_LIST found)
        list(APPEND failures "not exported: ${required}")
    endif()
endforeach()

# The same table through readelf: no unique, object or thread-local symbol is
# defined, undefined ones included in the look for unique binding.
run(dynsyms "${READELF}" -W --dyn-syms "${LIBRARY}")
string(REGEX MATCHALL "[^\n]+" lines "${dynsyms}")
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
        list(APPEND failures "readelf: GNU unique symbol ${name}")
    endif()
    if(NOT index STREQUAL "UND" AND NOT type STREQUAL "FUNC")
        list(APPEND failures "readelf: defined ${type} symbol ${name}")
    endif()
endforeach()

run(dynamic "${READELF}" -W -d "${LIBRARY}")
if(dynamic MATCHES "FLAGS_1[^\n]*NODELETE")
    list(APPEND failures "DF_1_NODELETE is set: the library can never be unloaded")
endif()
if(dynamic MATCHES "TEXTREL")
    list(APPEND failures "text relocations")
endif()
run(segments "${READELF}" -W -l "${LIBRARY}")
if(segments MATCHES "\n *TLS ")
    list(APPEND failures "a TLS segment: the library has thread-local data")
endif()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "export surface:\n  ${text}")
endif()
