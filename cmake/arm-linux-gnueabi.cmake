# The handheld's processor: 32-bit little-endian ARM Linux, built with Debian's cross compiler
# (gcc-arm-linux-gnueabi). The programs run on a PC under qemu-arm with the compiler's runtime,
# which is how CTest starts them in such a build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

set(QARN_ARM_SYSROOT /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH ${QARN_ARM_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QARN_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QARN_QEMU_ARM} -L ${QARN_ARM_SYSROOT})

# The handheld's processor generation: an ARM920T core (ARMv4T, no VFP). The project's code is
# compiled for it; the C and C++ libraries of the cross toolchain stay as Debian builds them for
# ARMv5TE, so a program as linked asks for ARMv5TE.
set(QARN_TARGET_CPU_FLAGS -march=armv4t -mtune=arm920t)
