# 64-bit ARM (AArch64), on Debian: see debian-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(_tolvane_triple aarch64-linux-gnu)
set(_tolvane_qemu_name qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
