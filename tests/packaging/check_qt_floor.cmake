# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DFLOOR=6.4 -DGENERATOR=... -DMAKE_PROGRAM=... -DCXX_COMPILER=... -P check_qt_floor.cmake
#
# Configures the source tree against a stand-in Qt one minor release below
# the floor, with every other Qt out of reach: configuring must stop and name
# the release needed.

cmake_minimum_required(VERSION 3.21)

file(REMOVE_RECURSE "${WORK_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/stand_in_qt.cmake")
configure_against_older_qt("${FLOOR}" "Tolvane needs Qt ${FLOOR} or later" "${SOURCE_DIR}"
    -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DQt6_DIR=${WORK_DIR}/Qt6")
