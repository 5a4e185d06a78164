# cmake -DCMARK=... -DINPUT=page.md -DOUTPUT=page.qdoc -DPAGE=name.html -P render_markdown.cmake
#
# Renders a Markdown page of docs/ into a qdoc page of the reference, so that
# its facts live in one place. Its first heading becomes the page's title;
# links to other Markdown pages, which the reference does not hold, become
# their text, named as a page of the sources.

cmake_minimum_required(VERSION 3.21)

file(READ "${INPUT}" markdown)
if(NOT markdown MATCHES "^# ([^\n]+)\n")
    message(FATAL_ERROR "${INPUT} does not start with a heading")
endif()
set(title "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^# [^\n]+\n" "" markdown "${markdown}")
file(WRITE "${OUTPUT}.md" "${markdown}")
execute_process(COMMAND "${CMARK}" --to html "${OUTPUT}.md"
    RESULT_VARIABLE rc OUTPUT_VARIABLE html ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${CMARK} failed on ${INPUT}: ${err}")
endif()
string(REGEX REPLACE "<a href=\"[^\":]*\\.md(#[^\"]*)?\">([^<]*)</a>" "\\2 (in Tolvane's sources)"
    html "${html}")
if(html MATCHES "\\*/")
    message(FATAL_ERROR "${INPUT} holds */, which would end the qdoc comment")
endif()
file(WRITE "${OUTPUT}" "/*!\n    \\page ${PAGE}\n    \\title ${title}\n\n    \\raw HTML\n${html}    \\endraw\n*/\n")
