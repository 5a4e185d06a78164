# cmake -DLIBRARY=... -DPROBE=... -DELF_DUMP=... -DQT_VERSION=6.4.2 -P check_qt_version_tag.cmake
#
# The library carries the version tag of the Qt it was built against: a
# .qtversion section that refers to qt_version_tag under the release's version
# node and holds QT_VERSION, as Qt's headers make it. PROBE is an object that
# holds nothing but the tag those headers give, so the library's tag must be
# the probe's, whatever the byte order and the size of a pointer.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/elf.cmake")

set(failures "")
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" _ "${QT_VERSION}")
set(node "Qt_${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")

elf_load("${PROBE}")
set(probe_tag "${elf_qtversion}")
elf_load("${LIBRARY}")

set(tag "")
foreach(symbol IN LISTS elf_dynsym)
    elf_symbol("${symbol}")
    if(name MATCHES "^qt_version_tag@")
        set(tag "${type} ${bind} ${section} ${name}")
    endif()
endforeach()
message(STATUS ".dynsym: ${tag}")
if(NOT tag STREQUAL "OBJECT GLOBAL UND qt_version_tag@${node}")
    list(APPEND failures "no undefined qt_version_tag@${node} in the dynamic symbols")
endif()
if(NOT elf_needs MATCHES "File: libQt6Core\\.so\\.6[^\n]*\n([^\n]*Name: Qt_[^\n]*\n)*[^\n]*Name: ${node} ")
    list(APPEND failures "libQt6Core.so.6 is not required at version ${node}")
endif()

if(NOT elf_sections MATCHES "\\.qtversion +[A-Z]+ +([0-9a-f]+) ")
    list(APPEND failures "no .qtversion section")
else()
    # The tag's first word is resolved at load; the relocation must name the symbol.
    string(REGEX REPLACE "^0+" "" address "${CMAKE_MATCH_1}")
    if(NOT elf_relocations MATCHES "\n0*${address} +[0-9a-f]+ +R_[A-Z0-9_]+ +0+ +qt_version_tag@${node}")
        list(APPEND failures "the .qtversion section does not refer to qt_version_tag@${node}")
    endif()
    message(STATUS ".qtversion: ${elf_qtversion}; Qt ${QT_VERSION}'s headers: ${probe_tag}")
    if(probe_tag STREQUAL "" OR NOT elf_qtversion STREQUAL probe_tag)
        list(APPEND failures ".qtversion holds ${elf_qtversion}, Qt ${QT_VERSION}'s headers make ${probe_tag}")
    endif()
endif()

report_failures("Qt version tag")
