# cmake -DBUILD_DIR=... -DPREFIX=... -DCONFIG=... -P check_install.cmake
#
# Installs the build tree into an empty prefix and checks that the files of
# both packages are where a user looks for them.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")

file(REMOVE_RECURSE "${PREFIX}")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --config "${CONFIG}")

if(WINDOWS)
    # The DLL goes beside the programs that load it, the import library to
    # the libraries.
    set(library_files "${BINDIR}/Tolvane.dll" "${LIBDIR}/${IMPORT_LIBRARY}")
else()
    set(library_files
        "${LIBDIR}/libTolvane.so.${VERSION}"
        "${LIBDIR}/libTolvane.so.${MAJOR}"
        "${LIBDIR}/libTolvane.so")
endif()

set(missing "")
foreach(file
        ${library_files}
        "${INCLUDEDIR}/tolvane.h"
        "${LIBDIR}/cmake/Tolvane/TolvaneConfig.cmake"
        "${LIBDIR}/cmake/Tolvane/TolvaneConfigVersion.cmake"
        "${LIBDIR}/cmake/Tolvane/TolvaneTargets.cmake"
        "${LIBDIR}/pkgconfig/tolvane.pc")
    if(NOT EXISTS "${PREFIX}/${file}")
        list(APPEND missing "${file}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "not installed: ${missing}")
endif()

# The same tolvane.pc serves every prefix: it finds this one from its own folder.
include("${CMAKE_CURRENT_LIST_DIR}/pc_prefix.cmake")
pc_prefix("${PREFIX}/${LIBDIR}/pkgconfig/tolvane.pc" pc_prefix)
if(NOT pc_prefix STREQUAL PREFIX)
    file(READ "${PREFIX}/${LIBDIR}/pkgconfig/tolvane.pc" pc)
    message(FATAL_ERROR "tolvane.pc names the prefix ${pc_prefix}, not ${PREFIX}:\n${pc}")
endif()
