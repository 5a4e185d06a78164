# The Debian packages, one per install component: `cpack -G DEB` in a build
# folder configured with -DCMAKE_INSTALL_PREFIX=/usr (docs/using.md).
# Included after every install rule, since CPack packages the components
# known when it is included.

set(TOLVANE_PACKAGE_CONTACT "Tolvane developers <tolvane@example.org>" CACHE STRING
    "Maintainer of the Debian packages, as Name <address>")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "libtolvane${Tolvane_VERSION_MAJOR}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME "libtolvane-dev")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME "tolvane")
set(CPACK_DEBIAN_REFERENCE_PACKAGE_NAME "libtolvane-doc")

# Every package carries the licence (/usr/share/doc/PACKAGE/copyright, in
# Debian's machine-readable form) and a changelog. The version has no Debian
# revision, which makes the packages native ones, whose changelog Debian
# names changelog.gz.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" _tolvane_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${_tolvane_license}")
set(TOLVANE_COPYRIGHT "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright[^\n]*\n\n" "" _tolvane_license "${_tolvane_license}")
string(STRIP "${_tolvane_license}" _tolvane_license)
string(REPLACE "\n\n" "\n.\n" _tolvane_license "${_tolvane_license}")
string(REPLACE "\n" "\n " TOLVANE_LICENSE_TEXT " ${_tolvane_license}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in"
    "${PROJECT_BINARY_DIR}/debian/copyright" @ONLY)
# Packages that reproduce: their dates are SOURCE_DATE_EPOCH, which is the
# last commit's time unless set. string(TIMESTAMP) and cpack read it from
# the environment.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
            RESULT_VARIABLE _rc OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_QUIET)
        if(_rc EQUAL 0 AND _epoch MATCHES "^[0-9]+$")
            set(ENV{SOURCE_DATE_EPOCH} "${_epoch}")
        endif()
    endif()
endif()
set(TOLVANE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
string(TIMESTAMP TOLVANE_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in"
    "${PROJECT_BINARY_DIR}/debian/changelog" @ONLY)

set(_tolvane_components Runtime Development)
if(TARGET tolvane)
    list(APPEND _tolvane_components Tools)
endif()
if(TARGET tolvane_reference)
    list(APPEND _tolvane_components Reference)
endif()
foreach(_component IN LISTS _tolvane_components)
    string(TOUPPER "${_component}" _upper)
    set(_package "${CPACK_DEBIAN_${_upper}_PACKAGE_NAME}")
    set(_docdir "${CMAKE_INSTALL_DATAROOTDIR}/doc/${_package}")
    # Component installs only, which is how cpack installs: a plain
    # `cmake --install` leaves Debian's layout out.
    install(FILES "${PROJECT_BINARY_DIR}/debian/copyright"
        DESTINATION "${_docdir}" COMPONENT ${_component} EXCLUDE_FROM_ALL)
    if(TOLVANE_GZIP)
        tolvane_install_gzipped(${_package} "${PROJECT_BINARY_DIR}/debian/changelog"
            "${_docdir}" ${_component} EXCLUDE_FROM_ALL)
    endif()
endforeach()
set(CPACK_COMPONENTS_ALL ${_tolvane_components})

set(CPACK_PACKAGE_NAME "tolvane")
set(CPACK_PACKAGE_VENDOR "The Tolvane developers")
set(CPACK_PACKAGE_CONTACT "${TOLVANE_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION "${Tolvane_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${Tolvane_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Debian ships binaries stripped.
set(CPACK_STRIP_FILES ON)
# The same modes under any umask; the control files' as Debian's policy
# says, not as their source files' checkout left them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/TolvanePackageModes.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/TolvanePackageModes.cmake")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# Refuses packages from a build configured for another prefix, whose library
# folder and the tool's runpath would be wrong in /usr.
set(TOLVANE_CONFIGURED_PREFIX "${CMAKE_INSTALL_PREFIX}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/TolvaneCPackOptions.cmake.in"
    "${PROJECT_BINARY_DIR}/TolvaneCPackOptions.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/TolvaneCPackOptions.cmake")

# Runtime: libtolvane1, named after the soname as Debian names its libraries.
# dpkg-shlibdeps derives the dependencies on Qt Core (at least the release of
# the version tag), libstdc++ and libc from the library itself; the shlibs
# file it gets lets other packages' dpkg-shlibdeps find it in turn. dpkg
# runs ldconfig through the trigger, so no maintainer script is needed.
set(CPACK_COMPONENT_RUNTIME_DISPLAY_NAME "Tolvane shared library")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Converts between JSON text and Qt variant values (QVariant, QString).\nThis package holds the shared library.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# CPack adds postinst and postrm scripts that call ldconfig unless the control
# files include scripts of those names. It goes by the names alone, so naming
# two files that do not exist leaves both scripts out; cpack warns that it
# cannot add them.
set(_tolvane_no_script "${PROJECT_BINARY_DIR}/debian/no-maintainer-scripts")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_LIST_DIR}/debian/triggers"
    "${_tolvane_no_script}/postinst" "${_tolvane_no_script}/postrm")
find_program(TOLVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(TOLVANE_DPKG_SHLIBDEPS)
if(TOLVANE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # Programs packaged beside the library find it in the build tree.
    get_target_property(_tolvane_library_dir Tolvane BINARY_DIR)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${_tolvane_library_dir}")
else()
    # Without dpkg-shlibdeps, the package that holds Qt Core here names the
    # dependency.
    include("${CMAKE_CURRENT_LIST_DIR}/TolvaneQtCorePackage.cmake")
    get_target_property(_tolvane_qtcore Qt6::Core LOCATION)
    tolvane_qtcore_package(_tolvane_qtcore_package "${_tolvane_qtcore}" libqt6core6)
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS
        "${_tolvane_qtcore_package} (>= ${TOLVANE_QT_MINIMUM}), libstdc++6, libc6")
    set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS}")
endif()

# Development: libtolvane-dev, the same version of the runtime and Qt's own
# development files.
set(CPACK_COMPONENT_DEVELOPMENT_DISPLAY_NAME "Tolvane development files")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Converts between JSON text and Qt variant values (QVariant, QString).\nThis package holds the header, the CMake package and the pkg-config file.")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION "libdevel")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev (>= ${TOLVANE_QT_MINIMUM})")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)

# Tools: the tolvane command-line program, in a package of its own that needs
# the runtime.
set(CPACK_COMPONENT_TOOLS_DISPLAY_NAME "Tolvane command-line tool")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "Converts between ordinary JSON and the texts that the Tolvane library\nwrites and reads. This package holds the tolvane command-line tool.")
set(CPACK_COMPONENT_TOOLS_DEPENDS Runtime)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION "utils")

# Reference: libtolvane-doc, the API reference as HTML in the package's own
# documentation folder, and its .qch in Qt's documentation folder, where Qt
# Creator and Qt Assistant look for Qt's own.
if(TARGET tolvane_reference)
    install(DIRECTORY "${TOLVANE_REFERENCE_HTML}/"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_REFERENCE_PACKAGE_NAME}/html"
        COMPONENT Reference EXCLUDE_FROM_ALL
        FILES_MATCHING PATTERN "*.html" PATTERN images EXCLUDE)
    install(FILES "${TOLVANE_REFERENCE_QCH}" DESTINATION "${QT6_INSTALL_DOCS}"
        COMPONENT Reference EXCLUDE_FROM_ALL)
    set(CPACK_COMPONENT_REFERENCE_DISPLAY_NAME "Tolvane API reference")
    set(CPACK_COMPONENT_REFERENCE_DESCRIPTION
        "Converts between JSON text and Qt variant values (QVariant, QString).\nThis package holds the API reference, as HTML and as a Qt help file\nfor Qt Creator and Qt Assistant.")
    set(CPACK_DEBIAN_REFERENCE_PACKAGE_SECTION "doc")
    set(CPACK_DEBIAN_REFERENCE_PACKAGE_ARCHITECTURE "all")
    set(CPACK_DEBIAN_REFERENCE_PACKAGE_SHLIBDEPS OFF)
endif()

include(CPack)
