# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DMAKE_PROGRAM=... -DCXX_COMPILER=... -DQT6_DIR=... -DPANDOC=... -P ...
#
# Configures the source tree where no program can be found on the search
# paths, pandoc among them: with
# TOLVANE_REQUIRE_MANPAGE, as debian/rules configures it, configuring must
# stop and name pandoc; without it, it goes on and warns.

cmake_minimum_required(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")

if(NOT PANDOC)
    message("SKIPPED: pandoc is not installed, so it cannot be hidden")
    return()
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
set(failures "")
foreach(required ON OFF)
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/${required}"
            -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
            "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DQt6_DIR=${QT6_DIR}"
            -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF
            -DTOLVANE_BUILD_TESTS=OFF
            -DTOLVANE_BUILD_DOCS=OFF "-DTOLVANE_REQUIRE_MANPAGE=${required}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX REPLACE "[ \n]+" " " text "${err}")
    if(NOT text MATCHES "pandoc .*tolvane\\(1\\)")
        list(APPEND failures "REQUIRE_MANPAGE=${required}: no word of pandoc:\n${out}${err}")
    elseif(required AND rc EQUAL 0)
        list(APPEND failures "REQUIRE_MANPAGE=ON: configured without pandoc:\n${out}${err}")
    elseif(NOT required AND NOT rc EQUAL 0)
        list(APPEND failures "REQUIRE_MANPAGE=OFF: stopped without pandoc:\n${out}${err}")
    endif()
endforeach()
report_failures("the manual page's requirement")
