# 64-bit IBM Z, big-endian, on Debian: see debian-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(_tolvane_triple s390x-linux-gnu)
set(_tolvane_qemu_name qemu-s390x)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
