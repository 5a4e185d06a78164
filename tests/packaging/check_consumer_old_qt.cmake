# cmake -DPREFIX=... -DWORK_DIR=... -DQT_MINIMUM=6.8 -DSOURCE_DIR=... -DGENERATOR=... ... -P check_consumer_old_qt.cmake
#
# Configures the consumer against the installed tree with a stand-in Qt one
# minor release older than the one the library was built against, and no
# other Qt in reach: the library would not load with it (its Qt version tag),
# so the CMake package must refuse it and name the release it needs.

cmake_minimum_required(VERSION 3.21)

file(REMOVE_RECURSE "${WORK_DIR}")
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)$" _ "${QT_MINIMUM}")
math(EXPR below "${CMAKE_MATCH_2} - 1")
set(old "${CMAKE_MATCH_1}.${below}.0")
include("${CMAKE_CURRENT_LIST_DIR}/stand_in_qt.cmake")
stand_in_qt("${WORK_DIR}/Qt6" "${old}")

set(QT6_DIR "${WORK_DIR}/Qt6")
include("${CMAKE_CURRENT_LIST_DIR}/consumer_arguments.cmake")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/packaging/consumer"
        -B "${WORK_DIR}/build" ${cmake_arguments} "-DCMAKE_PREFIX_PATH=${PREFIX}"
        -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
    message(FATAL_ERROR "the consumer configured against Qt ${old}:\n${out}${err}")
endif()
string(REGEX REPLACE "[ \n]+" " " text "${err}")
if(NOT text MATCHES "\"Qt6\" that is compatible with requested version \"${QT_MINIMUM}\"")
    message(FATAL_ERROR "configuring against Qt ${old} did not ask for Qt ${QT_MINIMUM}:\n${err}")
endif()
