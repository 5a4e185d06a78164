# cmake -DQDOC_COMMAND=... [-DQDOC_HELP_COMMAND=... -DQT_INDEX_URL=...] -DQT_DOCS=...
#       -DQHELPGENERATOR=... -DWORK_DIR=... -P check_reference.cmake
#
# Makes the API reference anew, as the build does: the HTML pages and, where
# Qt's index is installed, the pages for the .qch. Any warning of qdoc fails,
# and so does any link that qhelpgenerator's check finds pointing outside the
# help project, except those into Qt's installed help. Every page must carry
# Qt's offline style with the files it uses, and link Qt's classes where the
# index is: on the web from the HTML pages, into Qt's help from the .qch.

cmake_minimum_required(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")

# qdoc(OUTPUT_DIR COMMAND...)
function(qdoc dir)
    execute_process(COMMAND ${ARGN} -outputdir "${dir}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX MATCHALL "[^\n]*warning:[^\n]*(\n    [^\n]*)*" warnings "${out}${err}")
    if(NOT rc EQUAL 0 OR warnings)
        list(JOIN warnings "\n" warnings)
        message(FATAL_ERROR "qdoc exited with ${rc}:\n${warnings}\n${out}${err}")
    endif()
endfunction()

set(failures "")
file(REMOVE_RECURSE "${WORK_DIR}")
set(html "${WORK_DIR}/html")
qdoc("${html}" ${QDOC_COMMAND})
set(help "${html}")
if(QDOC_HELP_COMMAND)
    set(help "${WORK_DIR}/help")
    qdoc("${help}" ${QDOC_HELP_COMMAND})
endif()

# qhelpgenerator's check takes a link into a folder of Qt's help for one
# that leaves the project; such a link must name a page of Qt's installed
# documentation, and nothing else may be found.
execute_process(COMMAND "${QHELPGENERATOR}" -c "${help}/tolvane.qhp" -o "${WORK_DIR}/tolvane.qch"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "[^\n]*([Ww]arning|[Ee]rror)[^\n]*" problems "${out}\n${err}")
set(into_qt 0)
foreach(problem IN LISTS problems)
    set(page "")
    if(problem MATCHES "invalid link to file \"\\.\\./(qt[a-z0-9]*/[^\"#]+)\"")
        set(page "${CMAKE_MATCH_1}")
    endif()
    if(page AND EXISTS "${QT_DOCS}/${page}")
        math(EXPR into_qt "${into_qt} + 1")
    else()
        list(APPEND failures "qhelpgenerator -c: ${problem}")
    endif()
endforeach()
# With such links it reports invalid links and exits with 1.
if(NOT rc EQUAL 0 AND (into_qt EQUAL 0 OR failures))
    list(APPEND failures "qhelpgenerator -c exited with ${rc}:\n${out}${err}")
endif()

set(folders "${html}" "${help}")
list(REMOVE_DUPLICATES folders)
foreach(dir IN LISTS folders)
    file(READ "${dir}/tolvane.qhp" qhp)
    file(GLOB pages RELATIVE "${dir}" "${dir}/*.html")
    if(NOT pages)
        list(APPEND failures "${dir}: no pages")
    endif()
    set(qt_links 0)
    set(used_styles "")
    foreach(page IN LISTS pages)
        file(READ "${dir}/${page}" text)
        # Qt's template: the page's style sheets in its head, the breadcrumb
        # in the navigation bar (without it, a bare bullet list), and the
        # footer closing what the header opens.
        string(REGEX MATCH "<head>.*</head>" head "${text}")
        string(REGEX MATCHALL "\"style/[^\"]+\\.css\"" styles "${head}")
        if(NOT text MATCHES "<link rel=\"stylesheet\"[^>]*href=\"style/" OR NOT styles)
            list(APPEND failures "${page}: no style sheet")
        endif()
        list(APPEND used_styles ${styles})
        if(NOT text MATCHES "<div class=\"navigationbar\">[ \n]*<ul>[ \n]*<li>")
            list(APPEND failures "${page}: the breadcrumb is not in Qt's navigation bar")
        endif()
        string(REGEX MATCHALL "<div[ >]" opened "${text}")
        string(REGEX MATCHALL "</div>" closed "${text}")
        list(LENGTH opened opened)
        list(LENGTH closed closed)
        if(NOT opened EQUAL closed)
            list(APPEND failures "${page}: ${opened} <div> but ${closed} </div>")
        endif()

        string(REGEX MATCHALL "href=\"[^\"]*\"" links "${text}")
        foreach(link IN LISTS links)
            string(REGEX REPLACE "^href=\"([^\"#]*).*" "\\1" target "${link}")
            string(FIND "${target}" "${QT_INDEX_URL}/" web)
            if(QT_INDEX_URL AND web EQUAL 0)
                math(EXPR qt_links "${qt_links} + 1")
                if(dir STREQUAL help)
                    list(APPEND failures "${page}: ${target} leaves the help for the web")
                endif()
            elseif(target MATCHES "^\\.\\./(.*)")
                # A folder of Qt's help, which only the help viewers find.
                math(EXPR qt_links "${qt_links} + 1")
                if(NOT dir STREQUAL help)
                    list(APPEND failures "${page}: ${target} leads out of the HTML folder")
                elseif(NOT EXISTS "${QT_DOCS}/${CMAKE_MATCH_1}")
                    list(APPEND failures "${page}: ${target} names no page of Qt's help")
                endif()
            endif()
        endforeach()
    endforeach()

    # Each style sheet, and each image that one uses, is there and packed.
    list(REMOVE_DUPLICATES used_styles)
    set(files "")
    foreach(style IN LISTS used_styles)
        string(REPLACE "\"" "" style "${style}")
        list(APPEND files "${style}")
        if(EXISTS "${dir}/${style}")
            file(READ "${dir}/${style}" css)
            string(REGEX MATCHALL "url\\(['\"]?\\.\\./images/[^)'\"]+" images "${css}")
            list(TRANSFORM images REPLACE "^url\\(['\"]?\\.\\./" "")
            list(APPEND files ${images})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES files)
    foreach(file IN LISTS files)
        if(NOT EXISTS "${dir}/${file}")
            list(APPEND failures "${dir}: ${file} is used but missing")
        elseif(NOT qhp MATCHES "<file>${file}</file>")
            list(APPEND failures "${dir}: ${file} is not packed into the help")
        endif()
    endforeach()

    if(QT_INDEX_URL AND qt_links EQUAL 0)
        list(APPEND failures "${dir}: no link to Qt's classes, though Qt's index is installed")
    endif()
endforeach()

report_failures("the API reference")
