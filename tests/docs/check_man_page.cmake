# cmake -DTOOL=... -DMAN_PAGE=... -P check_man_page.cmake
#
# Reads the manual page against the tool itself: the options that OPTIONS
# describes are the ones `tolvane --help` lists, every option the page names
# is one of them, EXIT STATUS gives the statuses that the help gives, and each
# example prints what the page shows.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")

set(failures "")

# The page's text as a reader sees it, for the few escapes it uses.
function(unescape text out)
    string(REPLACE "\\-" "-" text "${text}")
    string(REPLACE "\\[aq]" "'" text "${text}")
    string(REPLACE "\\e" "\\" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# options_in(TEXT OUT): every -x and --long-name in TEXT, sorted, once each.
function(options_in text out)
    string(REGEX MATCHALL "(^|[^-A-Za-z0-9])--?[A-Za-z][-A-Za-z]*" found "${text}")
    list(TRANSFORM found REPLACE "^[^-]" "")
    list(REMOVE_DUPLICATES found)
    list(SORT found)
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND "${TOOL}" --help RESULT_VARIABLE rc OUTPUT_VARIABLE help)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} --help exited with ${rc}")
endif()
# Qt lists each option on a line of its own, indented by two spaces.
string(REGEX MATCHALL "\n  -[^\n]*" option_lines "${help}")
set(accepted "")
foreach(line IN LISTS option_lines)
    string(REGEX MATCH "^\n  -[-A-Za-z]+(, -[-A-Za-z]+)*" names "${line}")
    string(APPEND accepted "${names}")
endforeach()
options_in("${accepted}" accepted)
if(NOT accepted)
    message(FATAL_ERROR "found no options in the help text:\n${help}")
endif()

# The page by section: .SH NAME starts one, .TP starts a tagged paragraph
# whose tag is the next line.
file(STRINGS "${MAN_PAGE}" lines)
set(section "")
set(tag_next OFF)
set(in_example OFF)
set(option_tags "")
set(statuses "")
set(examples "")
set(everything "")
foreach(line IN LISTS lines)
    unescape("${line}" line)
    string(APPEND everything "${line}\n")
    if(line MATCHES "^\\.SH +\"?([^\"]*)\"?$")
        set(section "${CMAKE_MATCH_1}")
        continue()
    endif()
    if(tag_next)
        set(tag_next OFF)
        if(section STREQUAL "OPTIONS")
            string(APPEND option_tags "${line}\n")
        elseif(section STREQUAL "EXIT STATUS" AND line MATCHES "^\\.B +([0-9]+)$")
            list(APPEND statuses "${CMAKE_MATCH_1}")
        endif()
    endif()
    if(line STREQUAL ".TP")
        set(tag_next ON)
    elseif(section STREQUAL "EXAMPLES")
        if(line STREQUAL ".nf")
            set(in_example ON)
        elseif(line STREQUAL ".fi")
            set(in_example OFF)
        elseif(in_example)
            string(APPEND examples "${line}\n")
        endif()
    endif()
endforeach()

options_in("${option_tags}" described)
if(NOT described STREQUAL accepted)
    list(JOIN described " " described_text)
    list(JOIN accepted " " accepted_text)
    list(APPEND failures "OPTIONS describes ${described_text}; the tool accepts ${accepted_text}")
endif()
options_in("${everything}" named)
foreach(option IN LISTS named)
    if(NOT option IN_LIST accepted)
        list(APPEND failures "the page names ${option}, which the tool does not accept")
    endif()
endforeach()

string(REGEX MATCH "Exit status:([^\n]|\n[^\n])*" help_statuses "${help}")
string(REGEX MATCHALL "[0-9]+ (on|when|for) " help_statuses "${help_statuses}")
list(TRANSFORM help_statuses REPLACE " .*" "")
if(NOT statuses OR NOT statuses STREQUAL help_statuses)
    list(APPEND failures "EXIT STATUS gives '${statuses}'; the help gives '${help_statuses}'")
endif()

# Each "$ command" line, with the lines after it up to the next command or
# the end of the block as its output.
get_filename_component(tool_dir "${TOOL}" DIRECTORY)
set(ENV{PATH} "${tool_dir}:$ENV{PATH}")
string(REGEX MATCHALL "\\$ [^\n]*\n([^$][^\n]*\n)*" runs "${examples}")
if(NOT runs)
    list(APPEND failures "EXAMPLES shows no command")
endif()
foreach(run IN LISTS runs)
    string(REGEX MATCH "^\\$ ([^\n]*)\n(.*)$" _ "${run}")
    set(command "${CMAKE_MATCH_1}")
    set(expected "${CMAKE_MATCH_2}")
    execute_process(COMMAND sh -c "${command}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
        ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
        list(APPEND failures "'${command}' exited with ${rc} and printed\n${out}${err}"
            "the page shows\n${expected}")
    endif()
endforeach()

report_failures("The manual page and the tool differ")
