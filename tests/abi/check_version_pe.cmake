# cmake -DLIBRARY=... -DWINDRES=... -DVERSION=1.0.2 -P check_version_pe.cmake
#
# The version resource compiled into the DLL: 1.0.2.0 as file and product
# version, for a DLL, under the file's real name.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")

# windres reads the resources of a built image back as resource script.
run("${WINDRES}" -i "${LIBRARY}" -O rc)
set(resource "${output}")
message(STATUS "version resource:\n${resource}")

set(four "${VERSION}.0")
string(REPLACE "." ", " spaced "${four}")
get_filename_component(file "${LIBRARY}" NAME)
set(failures "")
foreach(expected
        "\n FILEVERSION ${spaced}\n"
        "\n PRODUCTVERSION ${spaced}\n"
        # VFT_DLL
        "\n FILETYPE 0x2\n"
        "\"FileVersion\", \"${four}\"\n"
        "\"ProductVersion\", \"${four}\"\n"
        "\"OriginalFilename\", \"${file}\"\n")
    if(NOT resource MATCHES "${expected}")
        string(STRIP "${expected}" expected)
        list(APPEND failures "no ${expected}")
    endif()
endforeach()

report_failures("version resource of ${file}")
