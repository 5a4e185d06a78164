# cmake -DGDB=... -DPROGRAM=... -DLIBRARY=... -DLIBRARY_NAME=... -DREADELF=... -P check_key_order.cmake
#
# Watches, from a debugger, a program that loads and unloads the library twice:
# each load builds the keys in the order Bool, String, Number, and each unload
# destroys them in the reverse order. The library needs no code of its own
# for this to be seen.

cmake_minimum_required(VERSION 3.21)

execute_process(COMMAND "${READELF}" -W -S "${LIBRARY}" OUTPUT_VARIABLE sections)
if(NOT sections MATCHES "\\.symtab")
    message("SKIPPED: ${LIBRARY} has no symbol table to name the keys by")
    return()
endif()

execute_process(
    COMMAND "${GDB}" -nx -batch -x "${CMAKE_CURRENT_LIST_DIR}/key_order.gdb"
        --args "${PROGRAM}" loadConvertUnloadLoad
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc
    TIMEOUT 120)
if(out MATCHES "ptrace|Operation not permitted" OR err MATCHES "ptrace|Operation not permitted")
    message("SKIPPED: the debugger may not trace here:\n${err}")
    return()
endif()
if(NOT out MATCHES "PASS   : tst_LoadUnload::loadConvertUnloadLoad")
    message(FATAL_ERROR "the program did not run under ${GDB} (${rc}):\n${out}\n${err}")
endif()

string(REGEX MATCHALL "(built|destroyed): [^\n]*singleValue[A-Za-z]*Key in [^\n]*${LIBRARY_NAME}"
    events "${out}")
set(seen "")
foreach(event IN LISTS events)
    string(REGEX REPLACE "^([a-z]+): .*(singleValue[A-Za-z]*Key).*$" "\\1 \\2" event "${event}")
    list(APPEND seen "${event}")
endforeach()
set(one_load
    "built singleValueBoolKey" "built singleValueStringKey" "built singleValueNumberKey"
    "destroyed singleValueNumberKey" "destroyed singleValueStringKey"
    "destroyed singleValueBoolKey")
set(expected ${one_load} ${one_load})
if(NOT seen STREQUAL expected)
    list(JOIN seen "\n  " seen_text)
    list(JOIN expected "\n  " expected_text)
    message(FATAL_ERROR "keys seen:\n  ${seen_text}\nexpected:\n  ${expected_text}")
endif()
list(JOIN seen ", " text)
message(STATUS "${text}")
