# cmake -DLIBRARY=... -DOBJDUMP=... -DQT_VERSION=6.4.2 -P check_qt_version_tag_pe.cmake
#
# The DLL imports Qt Core's version tag for the release it was built against,
# so that an older Qt6Core.dll, which lacks that symbol, refuses to load it.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")

string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" _ "${QT_VERSION}")
set(tag "qt_version_tag_${CMAKE_MATCH_1}_${CMAKE_MATCH_2}")

run("${OBJDUMP}" -p "${LIBRARY}")
set(headers "${output}")
# The imports of one DLL run from its name to the next blank line.
if(NOT headers MATCHES "DLL Name: (Qt[0-9]Core[^\n]*)\n(([^\n]+\n)*)")
    message(FATAL_ERROR "imports nothing from Qt Core:\n${headers}")
endif()
set(qtcore "${CMAKE_MATCH_1}")
set(imports "${CMAKE_MATCH_2}")
string(REGEX MATCH "[^\n]*qt_version_tag[^\n]*" line "${imports}")
message(STATUS "${qtcore}: ${line}")
if(NOT line MATCHES " ${tag}$")
    message(FATAL_ERROR "${qtcore} is not asked for ${tag}: '${line}'")
endif()
