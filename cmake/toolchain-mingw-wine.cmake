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

# Qt, libcurl and libcrypto for Windows, built once per machine from Debian's
# sources (tools/build-*-mingw.sh; a later run finds them in the cache). The
# test command builds them first and passes their folders in VR_MINGW_DEPS.
if(NOT DEFINED ENV{VR_MINGW_DEPS} OR "$ENV{VR_MINGW_DEPS}" STREQUAL "")
  set(vr_deps "")
  foreach(lib qt curl crypto)
    execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../tools/build-${lib}-mingw.sh
                    OUTPUT_VARIABLE vr_dep OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE vr_rc)
    if(NOT vr_rc EQUAL 0)
      message(FATAL_ERROR "tools/build-${lib}-mingw.sh failed")
    endif()
    list(APPEND vr_deps ${vr_dep})
  endforeach()
  # Seen by the nested configure runs (try_compile) of this process too.
  set(ENV{VR_MINGW_DEPS} "${vr_deps}")
endif()
set(VR_MINGW_DEPS "$ENV{VR_MINGW_DEPS}")
list(APPEND CMAKE_FIND_ROOT_PATH ${VR_MINGW_DEPS})
# libcrypto is static: FindOpenSSL then adds the Windows libraries it needs.
set(OPENSSL_USE_STATIC_LIBS TRUE)
# Qt's build tools (moc, rcc, uic) are the host's, of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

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
