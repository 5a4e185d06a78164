# cmake -DPREFIX=... -DWORK_DIR=... -DQT_MINIMUM=6.8 -DSOURCE_DIR=... -DGENERATOR=... ... -P check_consumer_old_qt.cmake
#
# Configures the consumer against the installed tree with a stand-in Qt one
# minor release older than the one the library was built against, and no
# other Qt in reach: the library would not load with it (its Qt version tag),
# so the CMake package must refuse it and name the release it needs.

cmake_minimum_required(VERSION 3.21)

file(REMOVE_RECURSE "${WORK_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/stand_in_qt.cmake")
set(QT6_DIR "${WORK_DIR}/Qt6")
include("${CMAKE_CURRENT_LIST_DIR}/consumer_arguments.cmake")
configure_against_older_qt("${QT_MINIMUM}"
    "\"Qt6\" that is compatible with requested version \"${QT_MINIMUM}\""
    "${SOURCE_DIR}/tests/packaging/consumer" ${cmake_arguments} "-DCMAKE_PREFIX_PATH=${PREFIX}")
