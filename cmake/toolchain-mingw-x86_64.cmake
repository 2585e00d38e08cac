# The Windows test pass: 64-bit, run by wine's 64-bit loader, called directly because the wine
# launcher picks the 32-bit one whenever it is installed.
set(TAVROC_MINGW_ARCH x86_64)
set(TAVROC_WINE /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
