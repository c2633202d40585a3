# Shared part of the two cross toolchains; ORV_TRIPLET and CMAKE_SYSTEM_PROCESSOR are set by the caller.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${ORV_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORV_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ORV_TRIPLET}-windres)

# The cross-built libraries (see scripts/build-deps.sh) come first, then the compiler's own sysroot.
if(DEFINED ENV{ORV_DEPS_PREFIX})
    set(ORV_DEPS_PREFIX "$ENV{ORV_DEPS_PREFIX}" CACHE PATH "cross-built dependencies")
endif()
set(CMAKE_FIND_ROOT_PATH ${ORV_DEPS_PREFIX} /usr/${ORV_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No runtime DLLs beside the binaries: everything links statically.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)
