# Sets cmake_arguments: what a consumer's configuration takes over from the
# build under test (generator, compiler and flags, Qt, and a cross build's
# toolchain), from the -D variables of the script that includes it.
set(cmake_arguments
    -G "${GENERATOR}"
    "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
    "-DQt6_DIR=${QT6_DIR}")
if(TOOLCHAIN_FILE)
    list(APPEND cmake_arguments "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}"
        "-DQT_HOST_PATH=${QT_HOST_PATH}" "-DQT_HOST_PATH_CMAKE_DIR=${QT_HOST_PATH_CMAKE_DIR}")
endif()
