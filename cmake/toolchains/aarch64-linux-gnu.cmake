# 64-bit Arm, little-endian, with Debian's cross compiler and qemu-user.
#   cmake -S . -B build/aarch64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BRINDLE_TARGET_TRIPLE aarch64-linux-gnu)
set(BRINDLE_QEMU_NAME qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake")
