# cmake -DPACKAGES_DIR=... -DBUILD_DIR=... [-DDPKG_DEB=dpkg-deb] -P check_debian_packages.cmake
#
# Checks what each package that dpkg-buildpackage made in PACKAGES_DIR holds
# and what it depends on. BUILD_DIR is the package build's CMake folder,
# whose reference pages the documentation package must hold, each of them.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/pc_prefix.cmake")

if(NOT DPKG_DEB)
    set(DPKG_DEB dpkg-deb)
endif()
set(failures "")

run(dpkg-architecture -qDEB_HOST_MULTIARCH)
string(STRIP "${output}" multiarch)
set(lib "usr/lib/${multiarch}")
file(GLOB changes "${PACKAGES_DIR}/tolvane_*.changes")
list(LENGTH changes count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "not one .changes file in ${PACKAGES_DIR}: ${changes}")
endif()
file(STRINGS "${changes}" version REGEX "^Version: ")
string(REGEX REPLACE "^Version: " "" version "${version}")
string(REGEX REPLACE "-[^-]*$" "" upstream "${version}")
string(REGEX MATCH "^[0-9]+" major "${upstream}")
set(runtime "libtolvane${major}")
set(development "libtolvane-dev")
file(STRINGS "${BUILD_DIR}/tolvane.pc" qt_minimum REGEX "^Requires: ")
string(REGEX REPLACE "^Requires: Qt6Core >= " "" qt_minimum "${qt_minimum}")

# The packages that the build made, debug symbols included, and no others.
file(GLOB debs RELATIVE "${PACKAGES_DIR}" "${PACKAGES_DIR}/*.deb")
string(REGEX REPLACE "_[^;]*" "" made "${debs}")
set(expected ${runtime} ${runtime}-dbgsym ${development} libtolvane-doc tolvane tolvane-dbgsym)
list(SORT made)
list(SORT expected)
if(NOT made STREQUAL expected)
    list(APPEND failures "made the packages ${made} instead of ${expected}")
endif()

function(check_package name)
    cmake_parse_arguments(PARSE_ARGV 1 check "" "SECTION;MULTI_ARCH" "FILES;LINKS;DEPENDS")
    file(GLOB deb "${PACKAGES_DIR}/${name}_${version}_*.deb")
    if(NOT deb)
        set(failures ${failures} "no package ${name}_${version}_*.deb" PARENT_SCOPE)
        return()
    endif()
    run("${DPKG_DEB}" --field "${deb}" Package Version Section Multi-Arch Depends Architecture)
    set(fields "${output}")
    run("${DPKG_DEB}" --contents "${deb}")
    set(contents "${output}")
    message(STATUS "${name}:\n${fields}${contents}")

    foreach(field "Section: ${check_SECTION}" "Multi-Arch: ${check_MULTI_ARCH}")
        if(NOT fields MATCHES "(^|\n)${field}\n")
            list(APPEND failures "${name}: no '${field}'")
        endif()
    endforeach()
    foreach(dependency IN LISTS check_DEPENDS)
        if(NOT fields MATCHES "Depends: ([^\n]*, )?${dependency}(,|\n)")
            list(APPEND failures "${name}: does not depend on ${dependency}")
        endif()
    endforeach()
    # Every regular file and link, and nothing else; each package carries
    # the licence, both changelogs and the reasons for lintian's overrides.
    string(REGEX MATCHALL "[^\n]+" lines "${contents}")
    set(entries "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[-l][^ ]* .* \\./(.*)$")
            list(APPEND entries "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(expected ${check_FILES} ${check_LINKS} "usr/share/doc/${name}/copyright"
        "usr/share/doc/${name}/changelog.gz" "usr/share/doc/${name}/changelog.Debian.gz"
        "usr/share/lintian/overrides/${name}")
    list(SORT entries)
    list(SORT expected)
    if(NOT entries STREQUAL expected)
        list(APPEND failures "${name}: holds\n    ${entries}\n  instead of\n    ${expected}")
    endif()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

# Qt Core's package (libqt6core6, libqt6core6t64 since time_t became 64 bits
# wide) of at least the release built against, which the version tag needs.
string(REPLACE "." "\\." qt_minimum_pattern "${qt_minimum}")
check_package("${runtime}"
    SECTION libs MULTI_ARCH same
    FILES "${lib}/libTolvane.so.${upstream}"
    LINKS "${lib}/libTolvane.so.${major} -> libTolvane.so.${upstream}"
    DEPENDS "libqt6core6(t64)? \\(>= ${qt_minimum_pattern}[^)]*\\)")
check_package("${development}"
    SECTION libdevel MULTI_ARCH same
    FILES "usr/include/tolvane.h" "usr/include/tolvane_version.h"
        "${lib}/cmake/Tolvane/TolvaneConfig.cmake"
        "${lib}/cmake/Tolvane/TolvaneConfigVersion.cmake"
        "${lib}/cmake/Tolvane/TolvaneTargets.cmake"
        "${lib}/cmake/Tolvane/TolvaneTargets-none.cmake"
        "${lib}/pkgconfig/tolvane.pc"
        "${lib}/qt6/mkspecs/modules/qt_lib_tolvane.pri"
    LINKS "${lib}/libTolvane.so -> libTolvane.so.${major}"
    DEPENDS "${runtime} \\(= ${version}\\)" "qt6-base-dev \\(>= ${qt_minimum_pattern}\\)")
check_package(tolvane
    SECTION utils MULTI_ARCH foreign
    FILES "usr/bin/tolvane" "usr/share/man/man1/tolvane.1.gz"
    DEPENDS "${runtime} \\(>= ${upstream}\\)")

# The reference: every page that the build made with the style sheets and
# images they use, and the .qch where Qt's own are.
file(GLOB pages RELATIVE "${BUILD_DIR}/reference/html" "${BUILD_DIR}/reference/html/*.html"
    "${BUILD_DIR}/reference/html/style/*" "${BUILD_DIR}/reference/html/images/*")
if(NOT pages)
    list(APPEND failures "no reference pages in ${BUILD_DIR}/reference/html")
endif()
list(TRANSFORM pages PREPEND "usr/share/doc/libtolvane-doc/html/")
check_package(libtolvane-doc
    SECTION doc MULTI_ARCH foreign
    FILES ${pages} "usr/share/qt6/doc/tolvane.qch" "usr/share/doc-base/libtolvane-doc.libtolvane-doc")
if(NOT EXISTS "${PACKAGES_DIR}/libtolvane-doc_${version}_all.deb")
    list(APPEND failures "libtolvane-doc is not architecture-independent")
endif()

# The runtime tells other packages' dpkg-shlibdeps which package provides the
# soname and which version each symbol needs, and has dpkg run ldconfig
# through a trigger, with no maintainer scripts.
file(GLOB deb "${PACKAGES_DIR}/${runtime}_${version}_*.deb")
if(deb)
    run("${DPKG_DEB}" --info "${deb}" shlibs)
    if(NOT output MATCHES "^libTolvane ${major} ${runtime} \\(>= ${upstream}\\)")
        list(APPEND failures "${runtime}: shlibs file reads '${output}'")
    endif()
    run("${DPKG_DEB}" --info "${deb}" symbols)
    if(NOT output MATCHES "^libTolvane\\.so\\.${major} ${runtime} #MINVER#\n")
        list(APPEND failures "${runtime}: symbols file reads '${output}'")
    endif()
    run("${DPKG_DEB}" --info "${deb}" triggers)
    string(REGEX MATCHALL "[^\n]+" triggers "${output}")
    list(FILTER triggers EXCLUDE REGEX "^ *(#|$)")
    if(NOT triggers STREQUAL "activate-noawait ldconfig")
        list(APPEND failures "${runtime}: triggers file reads '${output}'")
    endif()
    run("${DPKG_DEB}" --info "${deb}")
    if(output MATCHES "(preinst|postinst|prerm|postrm)")
        list(APPEND failures "${runtime}: has a maintainer script:\n${output}")
    endif()
endif()
# tolvane.pc names /usr plainly, so that pkg-config leaves out its folders.
set(root "${PACKAGES_DIR}/check-extracted")
file(REMOVE_RECURSE "${root}")
file(GLOB deb "${PACKAGES_DIR}/${development}_${version}_*.deb")
if(deb)
    run("${DPKG_DEB}" --extract "${deb}" "${root}")
    pc_prefix("${root}/${lib}/pkgconfig/tolvane.pc" prefix)
    if(NOT prefix STREQUAL "/usr")
        list(APPEND failures "${development}: tolvane.pc names the prefix ${prefix}")
    endif()
endif()
# The tool finds the library in the system folder and carries no runpath.
file(GLOB deb "${PACKAGES_DIR}/tolvane_${version}_*.deb")
if(deb)
    run("${DPKG_DEB}" --extract "${deb}" "${root}")
    run(readelf --dynamic "${root}/usr/bin/tolvane")
    if(output MATCHES "\\((RUNPATH|RPATH)\\)[^\n]*")
        list(APPEND failures "tolvane: ${CMAKE_MATCH_0}")
    endif()
endif()
file(REMOVE_RECURSE "${root}")

report_failures("Debian packages")
