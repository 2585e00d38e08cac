# The shipping Windows programs: 32-bit. Running them needs a wine that runs 32-bit programs.
set(TAVROC_MINGW_ARCH i686)
set(TAVROC_WINE wine)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
