# 32-bit ARM with hardware floating point (ARMv7), on Debian: see debian-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(_tolvane_triple arm-linux-gnueabihf)
set(_tolvane_qemu_name qemu-arm)
# GCC notes, on every std::vector<QVariant> passed by value, that GCC 7.1
# changed how 32-bit ARM passes it: a fact about older compilers, not this code.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
