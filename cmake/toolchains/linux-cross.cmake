# What the Linux cross toolchains share: Debian's cross compiler for
# BRINDLE_TARGET_TRIPLE, its target libraries as the only place packages,
# libraries and headers are looked for, and qemu-user as the emulator that
# runs the target's programs, so that ctest and GoogleTest's test discovery
# work on the build machine. Included by the per-target files beside it,
# which set BRINDLE_TARGET_TRIPLE, CMAKE_SYSTEM_PROCESSOR and
# BRINDLE_QEMU_NAME first.
#
# Debian: apt-get install g++-<triple> qemu-user. A library built for the
# target outside that root, such as GoogleTest, is named by its package
# directory (-DGTest_DIR=...).

set(CMAKE_SYSTEM_NAME Linux)

set(BRINDLE_TARGET_ROOT "/usr/${BRINDLE_TARGET_TRIPLE}")
set(CMAKE_C_COMPILER "${BRINDLE_TARGET_TRIPLE}-gcc")
set(CMAKE_CXX_COMPILER "${BRINDLE_TARGET_TRIPLE}-g++")

# Only the target's libraries; programs such as the emulator come from the
# build machine.
set(CMAKE_FIND_ROOT_PATH "${BRINDLE_TARGET_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(BRINDLE_QEMU "${BRINDLE_QEMU_NAME}")
if(NOT BRINDLE_QEMU)
  message(FATAL_ERROR "${BRINDLE_QEMU_NAME} is missing (Debian: apt-get install qemu-user)")
endif()
# -L: the target's dynamic loader and C library.
set(CMAKE_CROSSCOMPILING_EMULATOR "${BRINDLE_QEMU};-L;${BRINDLE_TARGET_ROOT}")
