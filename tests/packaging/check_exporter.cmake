# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DVERSION=... -DGENERATOR=... ... -P check_exporter.cmake
#
# Another project's library that takes Tolvane through FetchContent and links
# it publicly exports itself: to its build tree with Tolvane's defaults, and
# installed with TOLVANE_INSTALL=ON, where a program built against the
# installed package runs.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
set(exporter "${SOURCE_DIR}/tests/packaging/exporter")
include("${CMAKE_CURRENT_LIST_DIR}/consumer_arguments.cmake")
list(APPEND cmake_arguments "-DCMAKE_SHARED_LINKER_FLAGS=${EXE_LINKER_FLAGS}")
# Without a build type, so unoptimised: the test is about CMake's exports,
# and builds the library once more.

# The export fails, if it does, when the build system is generated.
run("${CMAKE_COMMAND}" -S "${exporter}" -B "${WORK_DIR}/build-tree" ${cmake_arguments}
    "-DTOLVANE_SOURCE_DIR=${SOURCE_DIR}" "-DEXPECTED_VERSION=${VERSION}")
if(NOT EXISTS "${WORK_DIR}/build-tree/GreetingTargets.cmake")
    message(FATAL_ERROR "the exporter's build tree has no GreetingTargets.cmake")
endif()

set(prefix "${WORK_DIR}/prefix")
run("${CMAKE_COMMAND}" -S "${exporter}" -B "${WORK_DIR}/installed" ${cmake_arguments}
    "-DTOLVANE_SOURCE_DIR=${SOURCE_DIR}" "-DEXPECTED_VERSION=${VERSION}" -DTOLVANE_INSTALL=ON)
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/installed")
run("${CMAKE_COMMAND}" --install "${WORK_DIR}/installed" --prefix "${prefix}")

run("${CMAKE_COMMAND}" -S "${exporter}/downstream" -B "${WORK_DIR}/downstream" ${cmake_arguments}
    "-DCMAKE_PREFIX_PATH=${prefix}")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/downstream")
file(GLOB_RECURSE program "${WORK_DIR}/downstream/greet")
if(NOT program)
    message(FATAL_ERROR "no program was built in ${WORK_DIR}/downstream")
endif()
# The installed libraries carry no runpath.
set(ENV{LD_LIBRARY_PATH} "${prefix}/${LIBDIR}")
run("${program}")
if(NOT output MATCHES "^{\"[^\"]+_SingleValue_String\":\"hello\"}\n$")
    message(FATAL_ERROR "the program printed '${output}', not a string envelope of \"hello\"")
endif()
message(STATUS "${output}")
