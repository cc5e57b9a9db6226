# Cross build for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686-posix): a 32-bit process is the
# only one that can load the key maker's 32-bit KrvW32.dll. Tests run under wine (CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KRV_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
