# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: the
# POSIX thread model, which std::thread and std::mutex need). Used by the `windows` preset.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CIRCUITEER_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CIRCUITEER_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CIRCUITEER_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CIRCUITEER_MINGW_TRIPLET}-windres)

# Libraries and CMake packages come from the MinGW sysroot only, never from the host's
# /usr: the host's headers and libraries are Linux ones. Programs (the compiler's helpers)
# still come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${CIRCUITEER_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One executable that needs no MinGW DLL beside it (libgcc, libstdc++, winpthread).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
