# Cross-compiling for 64-bit Windows: the build the tests run, under wine64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ORV_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
