# cmake -DOBJDUMP=... -DLIBRARY=... [-DTOOL=...] -P check_hardening_pe.cmake
#
# Each file asks Windows to load it at a random address of the whole 64-bit
# space and to run nothing from its data.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")

set(failures "")
foreach(file IN ITEMS ${LIBRARY} ${TOOL})
    run("${OBJDUMP}" -p "${file}")
    # The flags follow the field, one a line, up to the next field.
    if(NOT output MATCHES "\nDllCharacteristics[ \t]+[0-9a-fA-F]+\n(([ \t]+[A-Z_]+\n)*)")
        list(APPEND failures "${file}: no DllCharacteristics in objdump -p")
        continue()
    endif()
    string(REGEX MATCHALL "[A-Z_]+" flags "${CMAKE_MATCH_1}")
    message(STATUS "${file}: ${flags}")
    foreach(flag DYNAMIC_BASE NX_COMPAT HIGH_ENTROPY_VA)
        if(NOT flag IN_LIST flags)
            list(APPEND failures "${file}: no ${flag}")
        endif()
    endforeach()
endforeach()

report_failures("hardening")
