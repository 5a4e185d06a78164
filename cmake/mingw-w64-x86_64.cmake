# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the POSIX thread
# model, which Qt needs for std::thread) and runs the programs under wine.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_PREFIX_PATH=QT ...

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(_tolvane_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_tolvane_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_tolvane_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_tolvane_triple}-windres)

# Libraries and headers come from the target's tree and the prefixes given in
# CMAKE_PREFIX_PATH, programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${_tolvane_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Debian keeps wine and its server off PATH: in /usr/lib/wine up to Debian
# 12, in the multiarch folder since. What PATH holds there is a wrapper with
# no server beside it; scripts/test-windows runs the server beside wine.
find_program(CMAKE_CROSSCOMPILING_EMULATOR NAMES wine64 wine
    PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine NO_DEFAULT_PATH)
find_program(CMAKE_CROSSCOMPILING_EMULATOR NAMES wine64 wine)
