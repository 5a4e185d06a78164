# Install rules, the CMake and pkg-config packages and the Debian packages.
# Included from the top-level CMakeLists.txt when TOLVANE_INSTALL is ON, which
# it is by default only when Tolvane is the top-level project: a project that
# pulls Tolvane in through add_subdirectory or FetchContent installs what it
# chooses.
#
# Components: Runtime (the shared library and its soname link) and Development
# (the header, the unversioned link, the CMake package and tolvane.pc). Further
# install() rules may add components of their own; CPack packages each one.

include(CMakePackageConfigHelpers)

set(TOLVANE_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Tolvane" CACHE STRING
    "Where the CMake package of Tolvane is installed, relative to the prefix")
mark_as_advanced(TOLVANE_INSTALL_CMAKEDIR)

# The library needs the Qt release it was built against or a later one (its
# Qt version tag), so both packages ask for at least that major.minor.
set(TOLVANE_QT_MINIMUM "${Qt6Core_VERSION_MAJOR}.${Qt6Core_VERSION_MINOR}")

install(TARGETS Tolvane
    EXPORT TolvaneTargets
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT Runtime
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT Runtime
        NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT Development)

install(FILES "${PROJECT_SOURCE_DIR}/include/tolvane.h"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
    COMPONENT Development)

install(EXPORT TolvaneTargets
    NAMESPACE Tolvane::
    DESTINATION "${TOLVANE_INSTALL_CMAKEDIR}"
    COMPONENT Development)

configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/TolvaneConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/TolvaneConfig.cmake"
    INSTALL_DESTINATION "${TOLVANE_INSTALL_CMAKEDIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/TolvaneConfigVersion.cmake"
    VERSION "${Tolvane_VERSION}"
    COMPATIBILITY SameMajorVersion)
install(FILES
        "${PROJECT_BINARY_DIR}/TolvaneConfig.cmake"
        "${PROJECT_BINARY_DIR}/TolvaneConfigVersion.cmake"
    DESTINATION "${TOLVANE_INSTALL_CMAKEDIR}"
    COMPONENT Development)

# tolvane.pc names the prefix that it is installed under, which is known only
# at install time (cmake --install --prefix, CPack's /usr). Everything else is
# filled in now.
set(TOLVANE_PC_PREFIX "@TOLVANE_PC_PREFIX@")
foreach(_dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}")
        set(TOLVANE_PC_${_dir} "${CMAKE_INSTALL_${_dir}}")
    else()
        set(TOLVANE_PC_${_dir} "\${prefix}/${CMAKE_INSTALL_${_dir}}")
    endif()
endforeach()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(_tolvane_pc_destination "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
else()
    set(_tolvane_pc_destination "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/tolvane.pc.in"
    "${PROJECT_BINARY_DIR}/tolvane.pc.in" @ONLY)
# Each prefix gets its own copy, so that installs into different prefixes can
# run at the same time.
install(CODE "
    set(TOLVANE_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    string(MD5 _tolvane_pc_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(_tolvane_pc_dir \"${PROJECT_BINARY_DIR}/pkgconfig/\${_tolvane_pc_dir}\")
    configure_file(\"${PROJECT_BINARY_DIR}/tolvane.pc.in\" \"\${_tolvane_pc_dir}/tolvane.pc\" @ONLY)
    file(INSTALL DESTINATION \"${_tolvane_pc_destination}\"
        TYPE FILE FILES \"\${_tolvane_pc_dir}/tolvane.pc\")
    " COMPONENT Development)

# Debian packages, one per component: cpack -G DEB in the build tree.
set(CPACK_PACKAGE_NAME "tolvane")
set(CPACK_PACKAGE_VENDOR "Tolvane developers")
set(CPACK_PACKAGE_CONTACT "Tolvane developers")
set(CPACK_PACKAGE_VERSION "${Tolvane_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${Tolvane_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Debian ships binaries stripped.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# Runtime: libtolvane1, named after the soname as Debian names its libraries.
# dpkg-shlibdeps derives the dependencies on libqt6core6 (at least the release
# of the version tag), libstdc++ and libc from the library itself; the shlibs
# file it gets lets other packages' dpkg-shlibdeps find it in turn.
set(CPACK_COMPONENT_RUNTIME_DISPLAY_NAME "Tolvane shared library")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Converts between JSON text and Qt variant values (QVariant, QString): the shared library.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "libtolvane${Tolvane_VERSION_MAJOR}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
find_program(TOLVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(TOLVANE_DPKG_SHLIBDEPS)
if(TOLVANE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # Programs packaged beside the library find it in the build tree.
    get_target_property(_tolvane_library_dir Tolvane BINARY_DIR)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${_tolvane_library_dir}")
else()
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS
        "libqt6core6 (>= ${TOLVANE_QT_MINIMUM}), libstdc++6, libc6")
    set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS}")
endif()

# Development: libtolvane-dev, the same version of the runtime and Qt's own
# development files.
set(CPACK_COMPONENT_DEVELOPMENT_DISPLAY_NAME "Tolvane development files")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Converts between JSON text and Qt variant values (QVariant, QString): the header, the CMake package and the pkg-config file.")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME "libtolvane-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION "libdevel")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev (>= ${TOLVANE_QT_MINIMUM})")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)

# Tools: the tolvane command-line program, in a package of its own that needs
# the runtime.
set(CPACK_COMPONENT_TOOLS_DISPLAY_NAME "Tolvane command-line tool")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "Converts between JSON text and Qt variant values: the tolvane command-line tool.")
set(CPACK_COMPONENT_TOOLS_DEPENDS Runtime)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME "tolvane")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION "utils")

# CPack takes its list of components from the install rules made so far, so
# it comes last, once the top-level CMakeLists.txt has added everything.
cmake_language(DEFER CALL include CPack)
