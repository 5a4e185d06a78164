# cmake -DMODE=find_package|pkg-config|qmake|FetchContent -DSOURCE_DIR=... -DWORK_DIR=... ... -P check_consumer.cmake
#
# Builds the consumer program against the installed tree (through the CMake
# package, pkg-config or qmake), the build tree (its CMake package, PREFIX being the
# build folder) or the source tree (FetchContent), runs it, and checks what it
# prints.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(consumer_source "${SOURCE_DIR}/tests/packaging/consumer")
include("${CMAKE_CURRENT_LIST_DIR}/consumer_arguments.cmake")
list(APPEND cmake_arguments "-DCMAKE_BUILD_TYPE=${CONFIG}")
# A single-configuration build without CMAKE_BUILD_TYPE has no configuration to name.
set(config_args)
if(CONFIG)
    set(config_args --config "${CONFIG}")
endif()

if(MODE STREQUAL "find_package")
    run("${CMAKE_COMMAND}" -S "${consumer_source}" -B "${WORK_DIR}" ${cmake_arguments}
        "-DCMAKE_PREFIX_PATH=${PREFIX}" "-DEXPECTED_VERSION=${VERSION}"
        "-DEXPECTED_PREFIX=${PREFIX}")
    run("${CMAKE_COMMAND}" --build "${WORK_DIR}" ${config_args})
    file(GLOB_RECURSE program "${WORK_DIR}/consumer${EXE_SUFFIX}"
        "${WORK_DIR}/*/consumer${EXE_SUFFIX}")
elseif(MODE STREQUAL "FetchContent")
    run("${CMAKE_COMMAND}" -S "${consumer_source}" -B "${WORK_DIR}" ${cmake_arguments}
        "-DTOLVANE_SOURCE_DIR=${SOURCE_DIR}")
    run("${CMAKE_COMMAND}" --build "${WORK_DIR}" ${config_args})
    file(GLOB_RECURSE program "${WORK_DIR}/consumer${EXE_SUFFIX}"
        "${WORK_DIR}/*/consumer${EXE_SUFFIX}")
elseif(MODE STREQUAL "qmake")
    # As a Qt module (QT += tolvane), from the module folder of the prefix;
    # without MKSPECSDIR, from Qt's own, where the packages put it.
    if(MKSPECSDIR)
        set(ENV{QMAKEMODULES} "${PREFIX}/${MKSPECSDIR}")
    endif()
    separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
    list(JOIN cxx_flags " " cxx_flags)
    # qmake's default platform is g++'s; clang's asks for C++17, which is not
    # its default.
    set(platform)
    if(CXX_COMPILER_ID MATCHES "Clang")
        set(platform -platform linux-clang)
    endif()
    run("${QMAKE}" ${platform} "${SOURCE_DIR}/tests/packaging/qmake/consumer.pro"
        "QMAKE_CXX=${CXX_COMPILER}" "QMAKE_LINK=${CXX_COMPILER}"
        "QMAKE_CXXFLAGS+=${cxx_flags}" "QMAKE_LFLAGS+=${EXE_LINKER_FLAGS}"
        "QMAKE_RPATHDIR+=${PREFIX}/${LIBDIR}"
        WORKING_DIRECTORY "${WORK_DIR}")
    run("${MAKE}" -C "${WORK_DIR}")
    set(program "${WORK_DIR}/consumer")
elseif(MODE STREQUAL "pkg-config")
    set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
    run("${PKG_CONFIG}" --modversion tolvane)
    string(STRIP "${output}" modversion)
    if(NOT modversion STREQUAL VERSION)
        message(FATAL_ERROR "pkg-config --modversion tolvane: ${modversion}, expected ${VERSION}")
    endif()
    run("${PKG_CONFIG}" --print-requires tolvane)
    if(NOT output MATCHES "^Qt6Core")
        message(FATAL_ERROR "tolvane.pc does not require Qt6Core: ${output}")
    endif()
    run("${PKG_CONFIG}" --cflags tolvane)
    separate_arguments(cflags UNIX_COMMAND "${output}")
    run("${PKG_CONFIG}" --libs tolvane)
    separate_arguments(libs UNIX_COMMAND "${output}")
    run("${PKG_CONFIG}" --variable=libdir tolvane)
    string(STRIP "${output}" libdir)
    set(program "${WORK_DIR}/consumer")
    # Qt is built with reduced relocations and asks its users for -fPIC.
    # The build's own flags too: a sanitized library needs a sanitized program.
    separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
    separate_arguments(linker_flags UNIX_COMMAND "${EXE_LINKER_FLAGS}")
    run("${CXX_COMPILER}" -std=c++17 -fPIC ${cxx_flags} ${cflags} "${consumer_source}/main.cpp"
        -o "${program}" ${linker_flags} ${libs} "-Wl,-rpath,${libdir}")
else()
    message(FATAL_ERROR "unknown MODE ${MODE}")
endif()

if(NOT program)
    message(FATAL_ERROR "no consumer program was built in ${WORK_DIR}")
endif()
list(GET program 0 program)
if(EMULATOR)
    # Windows looks for the DLLs beside the program and on the path; the
    # library is in the prefix or, with FetchContent, in the consumer's build.
    file(GLOB_RECURSE dlls "${WORK_DIR}/*.dll")
    set(dll_dirs "")
    if(PREFIX)
        list(APPEND dll_dirs "${PREFIX}/${BINDIR}")
    endif()
    foreach(dll IN LISTS dlls)
        get_filename_component(dir "${dll}" DIRECTORY)
        list(APPEND dll_dirs "${dir}")
    endforeach()
    list(JOIN dll_dirs ";" dll_dirs)
    set(ENV{WINEPATH} "${dll_dirs};$ENV{WINEPATH}")
    run(${EMULATOR} "${program}")
    # The C runtime writes text mode: \n arrives as \r\n.
    string(REPLACE "\r\n" "\n" output "${output}")
else()
    run("${program}")
endif()
# The release, then TOLVANE_VERSION as major, minor and patch in a byte each.
string(REPLACE "." ";" numbers "${VERSION}")
set(packed "")
foreach(number IN LISTS numbers)
    math(EXPR byte "${number}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" byte "${byte}")
    string(LENGTH "${byte}" length)
    if(length EQUAL 1)
        set(byte "0${byte}")
    endif()
    string(APPEND packed "${byte}")
endforeach()
set(expected "${VERSION} ${packed}\n{\"B4AA3F63-F08B-428B-864E-C747AA714CB4_SingleValue_Bool\":true}\n")
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "the consumer printed '${output}', expected '${expected}'")
endif()
message(STATUS "${MODE}: ${output}")
