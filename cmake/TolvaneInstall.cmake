# Install rules and the CMake and pkg-config packages. Included from the
# top-level CMakeLists.txt when TOLVANE_INSTALL is ON, which it is by default
# only when Tolvane is the top-level project: a project that pulls Tolvane in
# through add_subdirectory or FetchContent installs what it chooses.
#
# Components: Runtime (the shared library and its soname link), Development
# (the headers, the unversioned link, the CMake package, tolvane.pc and
# qmake's module file), Tools (the tolvane program and its manual page) and
# Documentation (share/doc/Tolvane/: the licence, the changelog and the API
# reference, which debian/*.install put where Debian's packages keep them).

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
        "${PROJECT_BINARY_DIR}/include/tolvane_version.h"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
    COMPONENT Development)

# The same config and version files serve the install tree and, beside the
# build tree's own export, the build tree (Tolvane_DIR=<build folder>).
install(EXPORT TolvaneTargets
    NAMESPACE Tolvane::
    DESTINATION "${TOLVANE_INSTALL_CMAKEDIR}"
    COMPONENT Development)
export(EXPORT TolvaneTargets
    NAMESPACE Tolvane::
    FILE "${PROJECT_BINARY_DIR}/TolvaneTargets.cmake")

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

# tolvane.pc finds the prefix from its own place, so that one file serves any
# prefix given to cmake --install --prefix. Installed to /usr it names its
# folders plainly instead: pkg-config leaves out -I/usr/include and
# -L/usr/lib/<multiarch> only when spelt so, and given to a compiler they
# would move the system folders ahead of its own (GCC's #include_next in
# <cstdlib> then finds the wrong header). The choice is made at install time,
# when the prefix is known; an absolute libdir or includedir is taken as it
# stands.
set(TOLVANE_PC_DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
foreach(_form relocatable usr)
    if(_form STREQUAL "usr")
        set(TOLVANE_PC_PREFIX "/usr")
        set(_tolvane_pc "${PROJECT_BINARY_DIR}/pkgconfig-usr/tolvane.pc")
    elseif(IS_ABSOLUTE "${TOLVANE_PC_DESTINATION}")
        set(TOLVANE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
        set(_tolvane_pc "${PROJECT_BINARY_DIR}/tolvane.pc")
    else()
        file(RELATIVE_PATH _tolvane_pc_up "/${TOLVANE_PC_DESTINATION}" "/")
        string(REGEX REPLACE "/$" "" _tolvane_pc_up "${_tolvane_pc_up}")
        set(TOLVANE_PC_PREFIX "\${pcfiledir}/${_tolvane_pc_up}")
        set(_tolvane_pc "${PROJECT_BINARY_DIR}/tolvane.pc")
    endif()
    foreach(_dir LIBDIR INCLUDEDIR)
        if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}")
            set(TOLVANE_PC_${_dir} "${CMAKE_INSTALL_${_dir}}")
        else()
            set(TOLVANE_PC_${_dir} "\${prefix}/${CMAKE_INSTALL_${_dir}}")
        endif()
    endforeach()
    configure_file("${CMAKE_CURRENT_LIST_DIR}/tolvane.pc.in" "${_tolvane_pc}" @ONLY)
endforeach()
if(IS_ABSOLUTE "${TOLVANE_PC_DESTINATION}")
    set(_tolvane_pc_destination "${TOLVANE_PC_DESTINATION}")
else()
    set(_tolvane_pc_destination "\${CMAKE_INSTALL_PREFIX}/${TOLVANE_PC_DESTINATION}")
endif()
install(CODE "
    set(_tolvane_pc \"${PROJECT_BINARY_DIR}/tolvane.pc\")
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
        set(_tolvane_pc \"${PROJECT_BINARY_DIR}/pkgconfig-usr/tolvane.pc\")
    endif()
    file(INSTALL DESTINATION \"${_tolvane_pc_destination}\" TYPE FILE FILES \"\${_tolvane_pc}\")
    " COMPONENT Development)

# qmake's module file, so that `QT += tolvane` works: by default in the
# mkspecs/modules folder that Debian's Qt reads, lib/<multiarch>/qt6/ in /usr
# (elsewhere, QMAKEMODULES names the folder). Its paths are taken from its
# own place, as tolvane.pc's are, when the folders are relative.
if(NOT WIN32)
    set(TOLVANE_INSTALL_MKSPECSDIR "${CMAKE_INSTALL_LIBDIR}/qt6/mkspecs/modules" CACHE STRING
        "Where qmake's module file qt_lib_tolvane.pri is installed, relative to the prefix")
    mark_as_advanced(TOLVANE_INSTALL_MKSPECSDIR)
    foreach(_dir LIBDIR INCLUDEDIR)
        if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}" OR IS_ABSOLUTE "${TOLVANE_INSTALL_MKSPECSDIR}")
            set(TOLVANE_PRI_${_dir} "${CMAKE_INSTALL_FULL_${_dir}}")
        else()
            file(RELATIVE_PATH _tolvane_pri_path "/${TOLVANE_INSTALL_MKSPECSDIR}"
                "/${CMAKE_INSTALL_${_dir}}")
            set(TOLVANE_PRI_${_dir} "$$clean_path($$PWD/${_tolvane_pri_path})")
        endif()
    endforeach()
    configure_file("${CMAKE_CURRENT_LIST_DIR}/qt_lib_tolvane.pri.in"
        "${PROJECT_BINARY_DIR}/qt_lib_tolvane.pri" @ONLY)
    install(FILES "${PROJECT_BINARY_DIR}/qt_lib_tolvane.pri"
        DESTINATION "${TOLVANE_INSTALL_MKSPECSDIR}"
        COMPONENT Development)
endif()

# The manual page travels compressed, as `gzip -9n` makes it: no name or
# time stamp, so that builds reproduce.
find_program(TOLVANE_GZIP gzip)
mark_as_advanced(TOLVANE_GZIP)

# tolvane_install_gzipped(NAME FILE DESTINATION COMPONENT): installs FILE.gz,
# compressed in the build folder's gzipped/NAME/.
function(tolvane_install_gzipped name file destination component)
    get_filename_component(_base "${file}" NAME)
    set(_copy "${PROJECT_BINARY_DIR}/gzipped/${name}/${_base}")
    add_custom_command(OUTPUT "${_copy}.gz"
        COMMAND "${CMAKE_COMMAND}" -E copy "${file}" "${_copy}"
        COMMAND "${TOLVANE_GZIP}" -9nf "${_copy}"
        DEPENDS "${file}"
        VERBATIM)
    add_custom_target(tolvane_gzip_${name} ALL DEPENDS "${_copy}.gz")
    install(FILES "${_copy}.gz" DESTINATION "${destination}" COMPONENT ${component})
endfunction()

# tolvane(1) is docs/tool.md, made into a manual page by pandoc. Without pandoc
# the tool is built and installed without it, unless TOLVANE_REQUIRE_MANPAGE
# says that it must not be, as in a package build.
find_program(TOLVANE_PANDOC pandoc)
mark_as_advanced(TOLVANE_PANDOC)
if(TARGET tolvane AND TOLVANE_GZIP AND TOLVANE_PANDOC)
    set(_tolvane_man_sources "${PROJECT_SOURCE_DIR}/docs/tool.md" "${PROJECT_SOURCE_DIR}/docs/manpage.lua")
    add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/tolvane.1"
        COMMAND "${TOLVANE_PANDOC}" "${PROJECT_SOURCE_DIR}/docs/tool.md" --from=markdown --to=man
            --standalone "--lua-filter=${PROJECT_SOURCE_DIR}/docs/manpage.lua"
            --metadata=title=TOLVANE --metadata=section=1 "--metadata=header=User Commands"
            # No hyphenation, which would break names such as QVariantMap.
            --variable=hyphenate=
            "--metadata=footer=Tolvane ${PROJECT_VERSION}"
            "--output=${PROJECT_BINARY_DIR}/tolvane.1"
        DEPENDS ${_tolvane_man_sources}
        VERBATIM)
    tolvane_install_gzipped(manpage "${PROJECT_BINARY_DIR}/tolvane.1"
        "${CMAKE_INSTALL_MANDIR}/man1" Tools)
elseif(TARGET tolvane)
    set(_tolvane_man_level WARNING)
    if(TOLVANE_REQUIRE_MANPAGE)
        set(_tolvane_man_level FATAL_ERROR)
    endif()
    message(${_tolvane_man_level} "pandoc or gzip not found (Debian packages pandoc, gzip): "
        "the manual page tolvane(1) is neither built nor installed")
endif()

# A plain install keeps the licence, the changelog and the API reference in
# the conventional folder; the Debian packages take the reference from there
# and carry their own licence and changelog files.
set(TOLVANE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/Tolvane")
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
    DESTINATION "${TOLVANE_INSTALL_DOCDIR}"
    COMPONENT Documentation)
if(TARGET tolvane_reference)
    # The pages with the style sheets and images of Qt's template, without
    # qdoc's index and help project.
    install(DIRECTORY "${TOLVANE_REFERENCE_HTML}/" DESTINATION "${TOLVANE_INSTALL_DOCDIR}/html"
        COMPONENT Documentation
        PATTERN "*.index" EXCLUDE PATTERN "*.qhp" EXCLUDE PATTERN "*.qhp.sha1" EXCLUDE)
    install(FILES "${TOLVANE_REFERENCE_QCH}" DESTINATION "${TOLVANE_INSTALL_DOCDIR}"
        COMPONENT Documentation)
endif()
