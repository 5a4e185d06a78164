# cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DWORK_DIR=... -DCPACK=... -DDPKG_DEB=... -DVERSION=... -P ...
#
# Builds the Debian packages as docs/using.md says, in a build folder
# configured for /usr, and checks what each holds and what it depends on.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/pc_prefix.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# A single-configuration build without CMAKE_BUILD_TYPE has no configuration to name.
set(config_args)
set(build_config_args)
if(CONFIG)
    set(config_args -C "${CONFIG}")
    set(build_config_args --config "${CONFIG}")
endif()

set(failures "")

# The build under test was configured for its own prefix: cpack there refuses
# to make packages for /usr, whose library folder would be wrong.
if(NOT CONFIGURED_PREFIX STREQUAL "/usr")
    execute_process(COMMAND "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake"
            ${config_args} -B "${WORK_DIR}/refused"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc EQUAL 0 OR NOT "${out}${err}" MATCHES "configured for ${CONFIGURED_PREFIX}")
        list(APPEND failures "cpack in a build for ${CONFIGURED_PREFIX} did not refuse:\n${out}${err}")
    endif()
endif()

# A build for /usr serves as it is; any other gets a sibling for /usr.
set(build "${BUILD_DIR}")
if(NOT CONFIGURED_PREFIX STREQUAL "/usr")
    set(build "${WORK_DIR}/build-usr")
    run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build}" -G "${GENERATOR}"
        "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
        "-DCMAKE_BUILD_TYPE=${CONFIG}" "-DQt6_DIR=${QT6_DIR}"
        -DCMAKE_INSTALL_PREFIX=/usr -DTOLVANE_BUILD_TESTS=OFF "-DTOLVANE_BUILD_TOOLS=${TOOL}"
        "-DTOLVANE_BUILD_DOCS=${REFERENCE}")
    run("${CMAKE_COMMAND}" --build "${build}" ${build_config_args})
endif()
run("${CPACK}" -G DEB --config "${build}/CPackConfig.cmake" ${config_args} -B "${WORK_DIR}")
# The folders that GNUInstallDirs chose for /usr: on Debian, the multiarch
# library folder.
file(STRINGS "${build}/CMakeCache.txt" dirs REGEX "^CMAKE_INSTALL_(LIB|INCLUDE|BIN)DIR:")
foreach(line IN LISTS dirs)
    string(REGEX MATCH "^CMAKE_INSTALL_([A-Z]+)DIR:[A-Z]+=(.*)$" _ "${line}")
    set(${CMAKE_MATCH_1}DIR "${CMAKE_MATCH_2}")
endforeach()
find_program(DPKG_ARCHITECTURE dpkg-architecture)
if(DPKG_ARCHITECTURE)
    run("${DPKG_ARCHITECTURE}" -qDEB_HOST_MULTIARCH)
    string(STRIP "${output}" multiarch)
    if(NOT LIBDIR STREQUAL "lib/${multiarch}")
        list(APPEND failures "the packages put the library in usr/${LIBDIR}, not usr/lib/${multiarch}")
    endif()
endif()

set(runtime "libtolvane${MAJOR}")
set(development "libtolvane-dev")

function(check_package name)
    cmake_parse_arguments(PARSE_ARGV 1 check "" "" "FILES;LINKS;DEPENDS;SECTION")
    file(GLOB deb "${WORK_DIR}/${name}_${VERSION}_*.deb")
    if(NOT deb)
        set(failures ${failures} "no package ${name}_${VERSION}_*.deb" PARENT_SCOPE)
        return()
    endif()
    run("${DPKG_DEB}" --field "${deb}" Package Version Section Depends Architecture)
    set(fields "${output}")
    run("${DPKG_DEB}" --contents "${deb}")
    set(contents "${output}")
    message(STATUS "${name}:\n${fields}${contents}")

    if(NOT fields MATCHES "Version: ${VERSION}\n")
        list(APPEND failures "${name}: not version ${VERSION}")
    endif()
    if(NOT fields MATCHES "Section: ${check_SECTION}\n")
        list(APPEND failures "${name}: not in section ${check_SECTION}")
    endif()
    foreach(dependency IN LISTS check_DEPENDS)
        if(NOT fields MATCHES "Depends: ([^\n]*, )?${dependency}(,|\n)")
            list(APPEND failures "${name}: does not depend on ${dependency}")
        endif()
    endforeach()
    # Every regular file and link, and nothing else; each package carries
    # its licence and changelog.
    string(REGEX MATCHALL "[^\n]+" lines "${contents}")
    set(entries "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[-l][^ ]* .* \\./(.*)$")
            list(APPEND entries "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(expected ${check_FILES} ${check_LINKS}
        "usr/share/doc/${name}/copyright" "usr/share/doc/${name}/changelog.gz")
    list(SORT entries)
    list(SORT expected)
    if(NOT entries STREQUAL expected)
        list(APPEND failures "${name}: holds\n    ${entries}\n  instead of\n    ${expected}")
    endif()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(lib "usr/${LIBDIR}")
# Qt Core's package is the one that holds the library built against.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/TolvaneQtCorePackage.cmake")
tolvane_qtcore_package(qtcore "${QT_CORE_FILE}" "libqt6core6(t64)?")
check_package("${runtime}"
    SECTION libs
    FILES "${lib}/libTolvane.so.${VERSION}"
    LINKS "${lib}/libTolvane.so.${MAJOR} -> libTolvane.so.${VERSION}"
    DEPENDS "${qtcore} \\(>= ${QT_MINIMUM}[^)]*\\)")
# Built with CMAKE_BUILD_TYPE, the exported targets have a file per configuration.
string(TOLOWER "${CONFIG}" config)
if(NOT config)
    set(config noconfig)
endif()
check_package("${development}"
    SECTION libdevel
    FILES "usr/${INCLUDEDIR}/tolvane.h" "usr/${INCLUDEDIR}/tolvane_version.h"
        "${lib}/cmake/Tolvane/TolvaneConfig.cmake"
        "${lib}/cmake/Tolvane/TolvaneConfigVersion.cmake"
        "${lib}/cmake/Tolvane/TolvaneTargets.cmake"
        "${lib}/cmake/Tolvane/TolvaneTargets-${config}.cmake"
        "${lib}/pkgconfig/tolvane.pc"
        "${lib}/qt6/mkspecs/modules/qt_lib_tolvane.pri"
    LINKS "${lib}/libTolvane.so -> libTolvane.so.${MAJOR}"
    DEPENDS "${runtime} \\(= ${VERSION}\\)" "qt6-base-dev( \\([^)]*\\))?")
if(TOOL)
    check_package(tolvane
        SECTION utils
        FILES "usr/${BINDIR}/tolvane" "usr/share/man/man1/tolvane.1.gz"
        DEPENDS "${runtime} \\(= ${VERSION}\\)")
endif()

# The reference: its pages as the build made them, and the .qch where Qt's
# own are.
if(REFERENCE)
    file(GLOB pages RELATIVE "${REFERENCE_HTML}" "${REFERENCE_HTML}/*.html")
    list(TRANSFORM pages PREPEND "usr/share/doc/libtolvane-doc/html/")
    check_package(libtolvane-doc
        SECTION doc
        FILES ${pages} "usr/${QT_DOCS}/tolvane.qch")
    file(GLOB deb "${WORK_DIR}/libtolvane-doc_${VERSION}_all.deb")
    if(NOT deb)
        list(APPEND failures "libtolvane-doc is not architecture-independent")
    endif()
endif()

# The runtime tells other packages' dpkg-shlibdeps which package provides the
# soname, and has dpkg run ldconfig through a trigger, with no maintainer
# scripts.
file(GLOB deb "${WORK_DIR}/${runtime}_${VERSION}_*.deb")
if(deb)
    run("${DPKG_DEB}" --info "${deb}" shlibs)
    if(NOT output MATCHES "^libTolvane ${MAJOR} ${runtime} ")
        list(APPEND failures "${runtime}: shlibs file reads '${output}'")
    endif()
    run("${DPKG_DEB}" --info "${deb}" triggers)
    if(NOT output STREQUAL "activate-noawait ldconfig\n")
        list(APPEND failures "${runtime}: triggers file reads '${output}'")
    endif()
    run("${DPKG_DEB}" --info "${deb}")
    if(output MATCHES "(preinst|postinst|prerm|postrm)")
        list(APPEND failures "${runtime}: has a maintainer script:\n${output}")
    endif()
endif()
# tolvane.pc names /usr plainly, so that pkg-config leaves out its folders.
file(GLOB deb "${WORK_DIR}/${development}_${VERSION}_*.deb")
if(deb)
    run("${DPKG_DEB}" --extract "${deb}" "${WORK_DIR}/extracted")
    set(root "${WORK_DIR}/extracted")
    pc_prefix("${root}/${lib}/pkgconfig/tolvane.pc" prefix)
    if(NOT prefix STREQUAL "/usr")
        list(APPEND failures "${development}: tolvane.pc names the prefix ${prefix}")
    endif()
endif()
# The tool finds the library in the system folder and carries no runpath.
file(GLOB deb "${WORK_DIR}/tolvane_${VERSION}_*.deb")
find_program(READELF readelf)
if(deb AND READELF)
    run("${DPKG_DEB}" --extract "${deb}" "${WORK_DIR}/extracted")
    run("${READELF}" --dynamic "${WORK_DIR}/extracted/usr/${BINDIR}/tolvane")
    if(output MATCHES "\\((RUNPATH|RPATH)\\)[^\n]*")
        list(APPEND failures "tolvane: ${CMAKE_MATCH_0}")
    endif()
endif()

report_failures("Debian packages")
