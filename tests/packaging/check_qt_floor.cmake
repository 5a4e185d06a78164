# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DFLOOR=6.4 -DGENERATOR=... -DMAKE_PROGRAM=... -DCXX_COMPILER=... -P check_qt_floor.cmake
#
# Configures the source tree against a stand-in Qt one minor release below
# the floor, with every other Qt out of reach: configuring must stop and name
# the release needed.

cmake_minimum_required(VERSION 3.21)

file(REMOVE_RECURSE "${WORK_DIR}")
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)$" _ "${FLOOR}")
math(EXPR below "${CMAKE_MATCH_2} - 1")
set(old "${CMAKE_MATCH_1}.${below}.0")
include("${CMAKE_CURRENT_LIST_DIR}/stand_in_qt.cmake")
stand_in_qt("${WORK_DIR}/Qt6" "${old}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/build"
        -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
        "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DQt6_DIR=${WORK_DIR}/Qt6"
        -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
    message(FATAL_ERROR "configuring against Qt ${old} succeeded:\n${out}${err}")
endif()
string(REGEX REPLACE "[ \n]+" " " text "${err}")
if(NOT text MATCHES "Tolvane needs Qt ${FLOOR} or later")
    message(FATAL_ERROR "configuring against Qt ${old} did not name Qt ${FLOOR}:\n${err}")
endif()
