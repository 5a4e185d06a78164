# Cross-compiles for another CPU on Debian, with its cross compiler and the
# target's libraries installed beside the host's (multiarch: qt6-base-dev:ARCH
# and so on, in /usr/lib/TRIPLE), and runs the programs under qemu-user. Each
# CPU's file names its triple and includes this one:
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/debian-arm64.cmake ...
#
# There is no sysroot: the compiler and find_package find the target's
# headers, libraries and CMake packages in the multiarch folders (through
# CMAKE_LIBRARY_ARCHITECTURE, which CMake takes from the compiler), and Qt's
# moc and rcc are the host's (qt6-base-dev-tools, which serves every
# architecture).

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${_tolvane_triple}-gcc)
set(CMAKE_CXX_COMPILER ${_tolvane_triple}-g++)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# qemu-user without binfmt: every program the build or the tests start goes
# through it. -L: the target's dynamic loader, which multiarch keeps in the
# host's own /lib; Debian's qemu looks in /etc/qemu-binfmt otherwise.
find_program(_tolvane_qemu ${_tolvane_qemu_name} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_tolvane_qemu}" -L /)
