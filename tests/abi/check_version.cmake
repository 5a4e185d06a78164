# cmake -DLIBRARY=... -DELF_DUMP=... -DVERSION=1.0.2 -P check_version.cmake
#
# The file, its soname and links.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/elf.cmake")

set(failures "")
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
get_filename_component(directory "${LIBRARY}" DIRECTORY)
get_filename_component(file "${LIBRARY}" NAME)

if(NOT file STREQUAL "libTolvane.so.${VERSION}")
    list(APPEND failures "file is ${file}, not libTolvane.so.${VERSION}")
endif()
elf_load("${LIBRARY}")
if(NOT elf_dynamic MATCHES "\\(SONAME\\)[^\n]*\\[libTolvane\\.so\\.${major}\\]")
    list(APPEND failures "soname is not libTolvane.so.${major}:\n${elf_dynamic}")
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

report_failures("file and version")
