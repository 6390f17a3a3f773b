# Cross-builds the Windows programs with Debian's MinGW-w64 (package
# g++-mingw-w64-x86-64-posix) and runs what the build runs, the tests
# included, under Wine (packages wine and wine64), in a Wine prefix of the
# build's own that tests/CMakeLists.txt sets up:
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#   cmake --build build-win -j2 && ctest --test-dir build-win -j2
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FV_MINGW_TARGET x86_64-w64-mingw32)
# The posix thread model, which the C++ library's threads and GoogleTest need.
set(CMAKE_C_COMPILER ${FV_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FV_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${FV_MINGW_TARGET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FV_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained programs: no MinGW runtime DLLs to ship beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine stays quiet on standard error, which the programs never write to.
find_program(FV_WINE NAMES wine wine-stable)
if(FV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all ${FV_WINE})
endif()
