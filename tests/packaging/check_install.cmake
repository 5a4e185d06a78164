# cmake -DBUILD_DIR=... -DPREFIX=... -DCONFIG=... -P check_install.cmake
#
# Installs the build tree into an empty prefix and checks that its files are
# where a user looks for them, in the prefix's layout rather than Debian's,
# and that the installed tool runs there with the installed library.

cmake_minimum_required(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")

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

set(reference_files "")
if(REFERENCE)
    set(reference_files share/doc/Tolvane/html/index.html share/doc/Tolvane/tolvane.qch)
endif()

set(missing "")
foreach(file
        ${library_files}
        "${INCLUDEDIR}/tolvane.h"
        "${INCLUDEDIR}/tolvane_version.h"
        "${LIBDIR}/cmake/Tolvane/TolvaneConfig.cmake"
        "${LIBDIR}/cmake/Tolvane/TolvaneConfigVersion.cmake"
        "${LIBDIR}/cmake/Tolvane/TolvaneTargets.cmake"
        "${LIBDIR}/pkgconfig/tolvane.pc"
        ${QMAKE_MODULE}
        share/doc/Tolvane/LICENSE
        share/doc/Tolvane/CHANGELOG.md
        ${reference_files})
    if(NOT EXISTS "${PREFIX}/${file}")
        list(APPEND missing "${file}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "not installed: ${missing}")
endif()
# The reference's pages keep the style sheets they link.
if(REFERENCE)
    file(READ "${PREFIX}/share/doc/Tolvane/html/index.html" page)
    string(REGEX MATCHALL "\"style/[^\"]+\\.css\"" styles "${page}")
    if(NOT styles)
        message(FATAL_ERROR "the installed reference links no style sheet")
    endif()
    foreach(style IN LISTS styles)
        string(REPLACE "\"" "" style "${style}")
        if(NOT EXISTS "${PREFIX}/share/doc/Tolvane/html/${style}")
            message(FATAL_ERROR "the installed reference lacks its ${style}")
        endif()
    endforeach()
endif()
# Debian's documentation layout belongs to the packages alone.
file(GLOB debian_docs LIST_DIRECTORIES true RELATIVE "${PREFIX}" "${PREFIX}/share/doc/*tolvane*")
if(debian_docs)
    message(FATAL_ERROR "a plain install holds the packages' ${debian_docs}")
endif()

# The same tolvane.pc serves every prefix: it finds this one from its own folder.
include("${CMAKE_CURRENT_LIST_DIR}/pc_prefix.cmake")
pc_prefix("${PREFIX}/${LIBDIR}/pkgconfig/tolvane.pc" pc_prefix)
if(NOT pc_prefix STREQUAL PREFIX)
    file(READ "${PREFIX}/${LIBDIR}/pkgconfig/tolvane.pc" pc)
    message(FATAL_ERROR "tolvane.pc names the prefix ${pc_prefix}, not ${PREFIX}:\n${pc}")
endif()

# A lone value, so that the library's envelope shows in what is written. The
# tool finds the library through its runpath, as in any prefix of a user's
# (through the emulator of a cross build); under wine it would need Qt's DLLs on a path of its own.
if(TOOL AND NOT WINDOWS)
    set(tool "${PREFIX}/${BINDIR}/tolvane")
    file(WRITE "${PREFIX}/lone.json" "true")
    run(${EMULATOR} "${tool}" serialize "${PREFIX}/lone.json")
    set(expected "{\"B4AA3F63-F08B-428B-864E-C747AA714CB4_SingleValue_Bool\":true}\n")
    if(NOT output STREQUAL expected)
        message(FATAL_ERROR "${tool} wrote\n${output}\ninstead of\n${expected}")
    endif()
endif()
