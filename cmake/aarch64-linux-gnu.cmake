# SPDX-License-Identifier: GPL-3.0-or-later
# Cross build of the ARM64 Linux engine with Debian's g++-aarch64-linux-gnu:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#         -DTROSKAV_FATHOM_SOURCE=build-fathom/source
#   cmake --build build-arm64 -j4
# build-fathom/source is Debian's source package of the tablebase library,
# which tools/setup.sh --cross unpacks there (see doc/building.md).
# Programs built for the target are run through qemu-user where it is
# installed, with the target's libraries from Debian's cross packages.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TROSKAV_CROSS_PREFIX aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TROSKAV_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TROSKAV_CROSS_PREFIX}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${TROSKAV_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(TROSKAV_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(TROSKAV_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TROSKAV_QEMU} -L /usr/${TROSKAV_CROSS_PREFIX})
endif()
