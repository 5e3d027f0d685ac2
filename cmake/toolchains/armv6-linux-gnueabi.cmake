# 32-bit Raspberry Pi OS (dpkg's armhf) on every Raspberry Pi, the ARMv6 boards among them (Pi 1,
# Zero, Zero W: an ARM1176 with VFPv2); the tests run under qemu on that processor. Debian's armhf
# toolchain and its C library are ARMv7 code, which the ARM1176 cannot run; its armel toolchain and
# libraries are ARMv5TE, which every ARM Pi runs. The program is linked statically, so that no
# library of the system is asked for: its own code is ARMv6 in ARM state with the VFP for floating
# point, called as armel code calls (softfp).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv6l)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(QUORLEN_ARM_FLAGS "-march=armv6 -marm -mfpu=vfp -mfloat-abi=softfp")
set(CMAKE_C_FLAGS_INIT "${QUORLEN_ARM_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${QUORLEN_ARM_FLAGS}")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu arm1176)
set(QUORLEN_DEB_ARCHITECTURE armhf)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
