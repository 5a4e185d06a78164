# cmake -DBUILD_DIR=... -DWORK_DIR=... -DCPACK=... -DDPKG_DEB=... -DVERSION=... -DMAJOR=... -P ...
#
# Builds the Debian packages from the build tree and checks what each holds
# and what it depends on.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/run.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# A single-configuration build without CMAKE_BUILD_TYPE has no configuration to name.
set(config_args)
if(CONFIG)
    set(config_args -C "${CONFIG}")
endif()
run("${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" ${config_args} -B "${WORK_DIR}")

set(failures "")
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
    # Every regular file and link, and nothing else.
    string(REGEX MATCHALL "[^\n]+" lines "${contents}")
    set(entries "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[-l][^ ]* .* \\./(.*)$")
            list(APPEND entries "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(expected ${check_FILES} ${check_LINKS})
    list(SORT entries)
    list(SORT expected)
    if(NOT entries STREQUAL expected)
        list(APPEND failures "${name}: holds\n    ${entries}\n  instead of\n    ${expected}")
    endif()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(lib "usr/${LIBDIR}")
check_package("${runtime}"
    SECTION libs
    FILES "${lib}/libTolvane.so.${VERSION}"
    LINKS "${lib}/libTolvane.so.${MAJOR} -> libTolvane.so.${VERSION}"
    DEPENDS "libqt6core6 \\(>= ${QT_MINIMUM}[^)]*\\)")
# Built with CMAKE_BUILD_TYPE, the exported targets have a file per configuration.
string(TOLOWER "${CONFIG}" config)
if(NOT config)
    set(config noconfig)
endif()
check_package("${development}"
    SECTION libdevel
    FILES "usr/${INCLUDEDIR}/tolvane.h"
        "${lib}/cmake/Tolvane/TolvaneConfig.cmake"
        "${lib}/cmake/Tolvane/TolvaneConfigVersion.cmake"
        "${lib}/cmake/Tolvane/TolvaneTargets.cmake"
        "${lib}/cmake/Tolvane/TolvaneTargets-${config}.cmake"
        "${lib}/pkgconfig/tolvane.pc"
    LINKS "${lib}/libTolvane.so -> libTolvane.so.${MAJOR}"
    DEPENDS "${runtime} \\(= ${VERSION}\\)" "qt6-base-dev( \\([^)]*\\))?")
if(TOOL)
    check_package(tolvane
        SECTION utils
        FILES "usr/${BINDIR}/tolvane"
        DEPENDS "${runtime} \\(= ${VERSION}\\)")
endif()

# The runtime tells other packages' dpkg-shlibdeps which package provides the
# soname; the development files name the packaged prefix.
file(GLOB deb "${WORK_DIR}/${runtime}_${VERSION}_*.deb")
if(deb)
    run("${DPKG_DEB}" --info "${deb}" shlibs)
    if(NOT output MATCHES "^libTolvane ${MAJOR} ${runtime} ")
        list(APPEND failures "${runtime}: shlibs file reads '${output}'")
    endif()
endif()
file(GLOB deb "${WORK_DIR}/${development}_${VERSION}_*.deb")
if(deb)
    run("${DPKG_DEB}" --extract "${deb}" "${WORK_DIR}/extracted")
    file(READ "${WORK_DIR}/extracted/${lib}/pkgconfig/tolvane.pc" pc)
    if(NOT pc MATCHES "^prefix=/usr\n")
        list(APPEND failures "${development}: tolvane.pc reads\n${pc}")
    endif()
endif()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "Debian packages:\n  ${text}")
endif()
