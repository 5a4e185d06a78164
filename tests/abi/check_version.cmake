# cmake -DLIBRARY=... -DREADELF=... -DVERSION=1.0.2 -DRESOURCE=... [-DWINDRES=...] -P check_version.cmake
#
# The file, its soname and links, and the Windows version resource.

cmake_minimum_required(VERSION 3.21)

set(failures "")
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
get_filename_component(directory "${LIBRARY}" DIRECTORY)
get_filename_component(file "${LIBRARY}" NAME)

if(NOT file STREQUAL "libTolvane.so.${VERSION}")
    list(APPEND failures "file is ${file}, not libTolvane.so.${VERSION}")
endif()
execute_process(COMMAND "${READELF}" -W -d "${LIBRARY}" OUTPUT_VARIABLE dynamic)
if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[libTolvane\\.so\\.${major}\\]")
    list(APPEND failures "soname is not libTolvane.so.${major}:\n${dynamic}")
endif()
foreach(link_and_target "libTolvane.so.${major}=${file}" "libTolvane.so=libTolvane.so.${major}")
    string(REPLACE "=" ";" pair "${link_and_target}")
    list(GET pair 0 link)
    list(GET pair 1 target)
    if(NOT IS_SYMLINK "${directory}/${link}")
        list(APPEND failures "${link} is not a symbolic link")
        continue()
    endif()
    file(READ_SYMLINK "${directory}/${link}" actual)
    if(NOT actual STREQUAL target)
        list(APPEND failures "${link} points to ${actual}, not ${target}")
    endif()
endforeach()

# 1.0.2 becomes 1.0.2.0 as file and product version.
set(four "${VERSION}.0")
string(REPLACE "." "," commas "${four}")
file(READ "${RESOURCE}" resource)
foreach(expected
        "FILEVERSION +${commas}\n"
        "PRODUCTVERSION +${commas}\n"
        "VALUE \"FileVersion\", +\"${four}\\\\0\""
        "VALUE \"ProductVersion\", +\"${four}\\\\0\""
        "FILETYPE +VFT_DLL")
    if(NOT resource MATCHES "${expected}")
        list(APPEND failures "resource lacks ${expected}")
    endif()
endforeach()

# Where a resource compiler is at hand, compile the resource and read it back.
if(WINDRES)
    execute_process(
        COMMAND "${WINDRES}" --preprocessor=cpp --preprocessor-arg=-xc-header
            --preprocessor-arg=-DRC_INVOKED --preprocessor-arg=-D_WIN32
            --preprocessor-arg=-D_WIN64 ${WINDRES_INCLUDES} "${RESOURCE}" -O rc
        OUTPUT_VARIABLE decompiled ERROR_VARIABLE err RESULT_VARIABLE rc)
    string(REPLACE "," ", " spaced "${commas}")
    if(NOT rc EQUAL 0)
        list(APPEND failures "${WINDRES} failed: ${err}")
    elseif(NOT decompiled MATCHES "FILEVERSION ${spaced}\n"
            OR NOT decompiled MATCHES "PRODUCTVERSION ${spaced}\n"
            OR NOT decompiled MATCHES "\"FileVersion\", \"${four}\"")
        list(APPEND failures "compiled resource reads back as:\n${decompiled}")
    else()
        message(STATUS "compiled with ${WINDRES}:\n${decompiled}")
    endif()
endif()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "file and version:\n  ${text}")
endif()
