# 64-bit IBM Z, big-endian, with Debian's cross compiler and qemu-user.
#   cmake -S . -B build/s390x --toolchain cmake/toolchains/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(BRINDLE_TARGET_TRIPLE s390x-linux-gnu)
set(BRINDLE_QEMU_NAME qemu-s390x)
include("${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake")
