# Windows x64 build with MinGW-w64 (posix threads model, for std::thread), run
# under Wine. The runtime is linked statically so the executables need no DLLs
# from the cross toolchain at run time.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine: wine64 directly when the loader is installed there (Debian), else the
# wrapper on PATH. A private prefix keeps the tests away from ~/.wine.
if(EXISTS /usr/lib/wine/wine64)
  set(VR_WINE /usr/lib/wine/wine64)
else()
  find_program(VR_WINE NAMES wine64 wine)
endif()
if(DEFINED ENV{VR_WINEPREFIX} AND NOT "$ENV{VR_WINEPREFIX}" STREQUAL "")
  set(VR_WINEPREFIX "$ENV{VR_WINEPREFIX}")
else()
  get_filename_component(VR_WINEPREFIX "${CMAKE_CURRENT_LIST_DIR}/../build/wineprefix" ABSOLUTE)
endif()
if(VR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      /usr/bin/env WINEPREFIX=${VR_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= ${VR_WINE})
endif()
