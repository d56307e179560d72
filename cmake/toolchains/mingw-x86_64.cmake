# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 tool chain. The delivered programs
# are 32-bit; this build lets their tests run under 64-bit Wine where 32-bit programs cannot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(KV_MINGW_TRIPLET x86_64-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake")
