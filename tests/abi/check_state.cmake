# cmake -DLIBRARY=... -DELF_DUMP=... -P check_state.cmake
#
# From the library's full symbol table: the three keys are its only writable
# objects, one static initialiser (the envelope's) builds them, and no static
# finaliser of its own runs at unload; their destruction goes through the
# exit list, which tst_loadunload watches.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/elf.cmake")

elf_load("${LIBRARY}")
if(NOT DEFINED elf_symtab)
    message("SKIPPED: ${LIBRARY} was stripped of its symbol table")
    return()
endif()

# What the compiler, its start-up files, sanitizers and Qt's version tag put
# into every shared library; none of it is state of the library's own.
set(toolchain "^(__.*|_DYNAMIC|_GLOBAL_OFFSET_TABLE_|completed\\.[0-9]+|DW\\.ref\\..*|qt_version_tag_use)$")

set(state "")
set(initialisers "")
set(finalisers "")
foreach(symbol IN LISTS elf_symtab)
    elf_symbol("${symbol}")
    if(section STREQUAL "UND")
        continue()
    endif()
    if(type STREQUAL "TLS")
        list(APPEND state "thread-local ${name}")
    elseif(type STREQUAL "OBJECT" AND section MATCHES "^\\.(data|bss)" AND NOT section MATCHES "^\\.data\\.rel\\.ro"
            AND NOT name MATCHES "${toolchain}")
        # The keys have internal linkage; their mangled names vary with it.
        if(name MATCHES "singleValue(Bool|String|Number)Key")
            set(name "${CMAKE_MATCH_0}")
        endif()
        list(APPEND state "${name}")
    elseif(type STREQUAL "FUNC" AND name MATCHES "^_GLOBAL__sub_I_")
        list(APPEND initialisers "${name}")
    elseif(type STREQUAL "FUNC" AND name MATCHES "^_GLOBAL__sub_D_")
        list(APPEND finalisers "${name}")
    endif()
endforeach()

set(failures "")
list(SORT state)
set(keys singleValueBoolKey singleValueNumberKey singleValueStringKey)
if(NOT state STREQUAL keys)
    list(APPEND failures "writable objects: ${state}")
endif()
# GCC's sanitizers add initialisers with a priority in the name.
list(FILTER initialisers EXCLUDE REGEX "^_GLOBAL__sub_I_[0-9]+_")
list(LENGTH initialisers count)
if(NOT count EQUAL 1 OR NOT initialisers MATCHES "envelope")
    list(APPEND failures "static initialisers: ${initialisers}")
endif()
list(FILTER finalisers EXCLUDE REGEX "^_GLOBAL__sub_D_[0-9]+_")
if(finalisers)
    list(APPEND failures "static finalisers: ${finalisers}")
endif()

report_failures("state and work at load")
message(STATUS "writable objects: ${state}; initialiser: ${initialisers}")
