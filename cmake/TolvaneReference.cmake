# The API reference, made by qdoc from the headers' comments and the pages in
# docs/reference/ (docs/limits.md rendered into one of them): HTML, and a
# .qch for Qt Creator and Qt Assistant made by qhelpgenerator.
#
# Sets TOLVANE_REFERENCE_HTML (the folder), TOLVANE_REFERENCE_HELP (the
# folder of the pages packed into the .qch), TOLVANE_REFERENCE_QCH and the
# target tolvane_reference when the tools are there.

find_program(TOLVANE_QDOC qdoc HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
find_program(TOLVANE_QHELPGENERATOR qhelpgenerator
    HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS}" "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
find_program(TOLVANE_CMARK cmark-gfm)
mark_as_advanced(TOLVANE_QDOC TOLVANE_QHELPGENERATOR TOLVANE_CMARK)
set(TOLVANE_QT_DOCS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_DOCS}")
if(NOT TOLVANE_QDOC OR NOT TOLVANE_QHELPGENERATOR OR NOT TOLVANE_CMARK
        OR NOT EXISTS "${TOLVANE_QT_DOCS}/global/qt-module-defaults.qdocconf")
    message(STATUS "The API reference is not built: it needs qdoc, qhelpgenerator "
        "and Qt's documentation templates (Debian: qt6-documentation-tools) and cmark-gfm")
    return()
endif()

set(_reference "${PROJECT_BINARY_DIR}/reference")
set(TOLVANE_REFERENCE_GENERATED "${_reference}/pages")
set(TOLVANE_REFERENCE_HTML "${_reference}/html")
set(TOLVANE_REFERENCE_QCH "${_reference}/tolvane.qch")
set(TOLVANE_QCH_VERSION "${Tolvane_VERSION_MAJOR}${Tolvane_VERSION_MINOR}${Tolvane_VERSION_PATCH}")

# qdoc parses the headers with clang, which needs Qt's include folders.
get_target_property(_tolvane_qt_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
set(TOLVANE_QDOC_INCLUDEPATHS "")
foreach(_dir IN LISTS _tolvane_qt_includes)
    string(APPEND TOLVANE_QDOC_INCLUDEPATHS " -I${_dir}")
endforeach()
# Links to Qt's classes need Qt's index (Debian: qt6-base-doc-html), which
# not every release packages; without it their names stay plain text. The
# HTML pages link Qt's on the web, at the address the index gives. The pages
# packed into the .qch link them as Qt's own modules' pages do, by the virtual
# folder (../qtcore/qstring.html), which Qt Creator and Qt Assistant find in
# Qt's installed help: qdoc writes such links for an index whose address is
# the project's own `url` when it is given -installdir.
set(TOLVANE_QT_INDEXES "")
set(TOLVANE_QT_INDEX_URL "")
if(EXISTS "${TOLVANE_QT_DOCS}/qtcore/qtcore.index")
    set(TOLVANE_QT_INDEXES "${TOLVANE_QT_DOCS}/qtcore/qtcore.index")
    file(STRINGS "${TOLVANE_QT_INDEXES}" _tolvane_index_head REGEX "<INDEX " LIMIT_COUNT 1)
    if(_tolvane_index_head MATCHES " url=\"([^\"]+)\"")
        set(TOLVANE_QT_INDEX_URL "${CMAKE_MATCH_1}")
    endif()
endif()
foreach(_header "${PROJECT_SOURCE_DIR}/include/tolvane.h"
        "${PROJECT_BINARY_DIR}/include/tolvane_version.h")
    get_filename_component(_name "${_header}" NAME)
    configure_file("${_header}" "${TOLVANE_REFERENCE_GENERATED}/${_name}.cpp" COPYONLY)
endforeach()
set(TOLVANE_QDOC_EXTRA_STYLES "")
if(EXISTS "${TOLVANE_QT_DOCS}/global/template/style/tech_preview.svg")
    set(TOLVANE_QDOC_EXTRA_STYLES "${TOLVANE_QT_DOCS}/global/template/style/tech_preview.svg")
endif()
set(TOLVANE_QDOCCONF "${_reference}/tolvane.qdocconf")
configure_file("${PROJECT_SOURCE_DIR}/docs/reference/tolvane.qdocconf.in" "${TOLVANE_QDOCCONF}"
    @ONLY)
# The help pages' own configuration, and where they are made: without Qt's
# index they are the HTML pages themselves.
set(TOLVANE_HELP_QDOCCONF "")
set(TOLVANE_REFERENCE_HELP "${TOLVANE_REFERENCE_HTML}")
if(TOLVANE_QT_INDEX_URL)
    set(TOLVANE_HELP_QDOCCONF "${_reference}/tolvane-help.qdocconf")
    set(TOLVANE_REFERENCE_HELP "${_reference}/help")
    file(CONFIGURE OUTPUT "${TOLVANE_HELP_QDOCCONF}" CONTENT
        "include(tolvane.qdocconf)\nurl = ${TOLVANE_QT_INDEX_URL}\n")
endif()

# Both tools write in the order of Qt's hashes, which are seeded afresh in
# every process unless the seed is 0; the packages must come out the same.
set(TOLVANE_FIXED_HASH_SEED "${CMAKE_COMMAND}" -E env QT_HASH_SEED=0)
# qdoc's own configuration reads these from the environment.
set(_tolvane_qdoc ${TOLVANE_FIXED_HASH_SEED}
    "QT_INSTALL_DOCS=${TOLVANE_QT_DOCS}" "QT_VERSION=${Qt6Core_VERSION}"
    "QT_VER=${Qt6Core_VERSION_MAJOR}.${Qt6Core_VERSION_MINOR}"
    "QT_VERSION_TAG=${Qt6Core_VERSION_MAJOR}${Qt6Core_VERSION_MINOR}${Qt6Core_VERSION_PATCH}"
    "${TOLVANE_QDOC}")
set(TOLVANE_QDOC_COMMAND ${_tolvane_qdoc} "${TOLVANE_QDOCCONF}")
# -installdir names where Qt's index lies, as in Qt's own builds.
set(TOLVANE_QDOC_HELP_COMMAND "")
if(TOLVANE_HELP_QDOCCONF)
    set(TOLVANE_QDOC_HELP_COMMAND ${_tolvane_qdoc} "${TOLVANE_HELP_QDOCCONF}"
        -installdir "${TOLVANE_QT_DOCS}")
endif()

set(_limits_page "${TOLVANE_REFERENCE_GENERATED}/limits.qdoc")
add_custom_command(OUTPUT "${_limits_page}"
    COMMAND "${CMAKE_COMMAND}" "-DCMARK=${TOLVANE_CMARK}"
        "-DINPUT=${PROJECT_SOURCE_DIR}/docs/limits.md" "-DOUTPUT=${_limits_page}"
        -DPAGE=tolvane-limits.html -P "${PROJECT_SOURCE_DIR}/cmake/render_markdown.cmake"
    DEPENDS "${PROJECT_SOURCE_DIR}/docs/limits.md" "${PROJECT_SOURCE_DIR}/cmake/render_markdown.cmake"
    VERBATIM)

file(GLOB _tolvane_reference_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/docs/reference/*")
set(_tolvane_help_commands "")
if(TOLVANE_QDOC_HELP_COMMAND)
    set(_tolvane_help_commands
        COMMAND "${CMAKE_COMMAND}" -E rm -rf "${TOLVANE_REFERENCE_HELP}"
        COMMAND ${TOLVANE_QDOC_HELP_COMMAND} -outputdir "${TOLVANE_REFERENCE_HELP}")
endif()
add_custom_command(OUTPUT "${TOLVANE_REFERENCE_HTML}/index.html" "${TOLVANE_REFERENCE_QCH}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${TOLVANE_REFERENCE_HTML}"
    COMMAND ${TOLVANE_QDOC_COMMAND} -outputdir "${TOLVANE_REFERENCE_HTML}"
    ${_tolvane_help_commands}
    COMMAND ${TOLVANE_FIXED_HASH_SEED} "${TOLVANE_QHELPGENERATOR}" "${TOLVANE_REFERENCE_HELP}/tolvane.qhp"
        -o "${TOLVANE_REFERENCE_QCH}"
    DEPENDS ${_tolvane_reference_sources} "${_limits_page}" "${TOLVANE_QDOCCONF}" ${TOLVANE_HELP_QDOCCONF}
        "${PROJECT_SOURCE_DIR}/include/tolvane.h" "${PROJECT_BINARY_DIR}/include/tolvane_version.h"
    COMMENT "Making the API reference"
    VERBATIM)
add_custom_target(tolvane_reference ALL
    DEPENDS "${TOLVANE_REFERENCE_HTML}/index.html" "${TOLVANE_REFERENCE_QCH}")
