# 32-bit ARM with hardware floating point (ARMv7), on Debian: see debian-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(_tolvane_triple arm-linux-gnueabihf)
set(_tolvane_qemu_name qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
