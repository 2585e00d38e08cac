# zlib: the system's for native builds, the mingw-w64 static library when cross-building.
if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)

# Header-only packages live in /usr/include, which a cross compiler must not see as a
# whole (it would pick up glibc headers). Expose only their folders through links.
set(TAVROC_HEADERS_DIR "${CMAKE_BINARY_DIR}/third_party_include")
file(MAKE_DIRECTORY "${TAVROC_HEADERS_DIR}")
foreach(pkg nlohmann stb)
  set(src "/usr/include/${pkg}")
  if(NOT EXISTS "${src}")
    message(FATAL_ERROR "Missing ${src}: run scripts/setup.sh")
  endif()
  if(NOT EXISTS "${TAVROC_HEADERS_DIR}/${pkg}")
    file(CREATE_LINK "${src}" "${TAVROC_HEADERS_DIR}/${pkg}" SYMBOLIC)
  endif()
endforeach()

add_library(tavroc_third_party_headers INTERFACE)
target_include_directories(tavroc_third_party_headers SYSTEM INTERFACE "${TAVROC_HEADERS_DIR}")
