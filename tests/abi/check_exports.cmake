# cmake -DLIBRARY=... -DELF_DUMP=... -DCXXFILT=... -P check_exports.cmake
#
# The library's dynamic interface is the class Tolvane and nothing else, and
# nothing in it keeps the library from being unloaded.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/exports.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/elf.cmake")

elf_load("${LIBRARY}")
set(failures "")

# The dynamic symbol table. Every symbol the library defines is one of class
# Tolvane's members and an ordinary global function; none, undefined ones
# included, has GNU unique binding, which makes the library NODELETE; no
# object or thread-local symbol is defined.
set(kinds "")
set(mangled "")
foreach(symbol IN LISTS elf_dynsym)
    elf_symbol("${symbol}")
    if(bind STREQUAL "UNIQUE")
        list(APPEND failures "GNU unique symbol (makes the library NODELETE): ${name}")
    endif()
    # Local entries (section symbols) bind nothing outside.
    if(NOT section STREQUAL "UND" AND NOT bind STREQUAL "LOCAL")
        list(APPEND kinds "${type} ${bind}")
        string(REGEX REPLACE "@.*" "" name "${name}")
        list(APPEND mangled "${name}")
    endif()
endforeach()
set(found "")
if(mangled)
    run("${CXXFILT}" ${mangled})
    string(REGEX MATCHALL "[^\n]+" found "${output}")
endif()
foreach(name kind IN ZIP_LISTS found kinds)
    if(NOT name IN_LIST allowed_exports)
        list(APPEND failures "exported outside class Tolvane's four members: ${kind} ${name}")
    elseif(NOT kind STREQUAL "FUNC GLOBAL")
        list(APPEND failures "not an ordinary function symbol: ${kind} ${name}")
    endif()
endforeach()
message(STATUS "defined in .dynsym: ${found}")
foreach(required IN LISTS required_exports)
    if(NOT required IN_LIST found)
        list(APPEND failures "not exported: ${required}")
    endif()
endforeach()

if(elf_dynamic MATCHES "FLAGS_1[^\n]*NODELETE")
    list(APPEND failures "DF_1_NODELETE is set: the library can never be unloaded")
endif()
if(elf_dynamic MATCHES "TEXTREL")
    list(APPEND failures "text relocations")
endif()
if(elf_segments MATCHES "\n *TLS ")
    list(APPEND failures "a TLS segment: the library has thread-local data")
endif()

report_failures("export surface")
