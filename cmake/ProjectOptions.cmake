# Compiler settings shared by every target of the project.
add_library(tavroc_options INTERFACE)
target_compile_options(tavroc_options INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(tavroc_options INTERFACE $<$<BOOL:${WIN32}>:WIN32_LEAN_AND_MEAN NOMINMAX>)

if(TAVROC_SANITIZE)
  target_compile_options(tavroc_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tavroc_options INTERFACE -fsanitize=address,undefined)
endif()

if(TAVROC_FUZZ)
  # Coverage for libFuzzer in every library; only the fuzz targets link its driver.
  target_compile_options(tavroc_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

if(WIN32)
  # Each program is one self-contained .exe: no runtime DLL beside it.
  target_link_options(tavroc_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()

# Puts a program into <build>/bin under its shipping name.
function(tavroc_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${TAVROC_BIN_DIR}")
endfunction()
