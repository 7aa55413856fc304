# SPDX-License-Identifier: GPL-3.0-or-later
# Cross build of the Windows x86-64 engine with Debian's MinGW-w64 compiler
# (g++-mingw-w64-x86-64-posix: the variant with C++ threads):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#         -DTROSKAV_FATHOM_SOURCE=build-fathom/source
#   cmake --build build-windows -j4
# build-fathom/source is Debian's source package of the tablebase library,
# which tools/setup.sh --cross unpacks there (see doc/building.md).
# Programs built for the target are run through Wine where it is installed
# (the checks of the Windows build).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TROSKAV_CROSS_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TROSKAV_CROSS_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TROSKAV_CROSS_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TROSKAV_CROSS_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TROSKAV_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(TROSKAV_WINE wine)
if(TROSKAV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TROSKAV_WINE})
endif()
