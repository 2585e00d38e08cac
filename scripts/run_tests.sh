#!/usr/bin/env bash
# Builds and runs every test: the native tests, the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, the Windows programs (32-bit) and the Windows test pass under wine.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
export WINEDEBUG=-all

step() { printf '\n=== %s\n' "$*"; }

step "native build and tests"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

step "AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# The fuzz targets need clang, which the set-up script does not install: where it is at hand,
# they are built, so that they keep up with the code they drive.
if command -v clang++ >/dev/null; then
  step "fuzz targets (built, not run)"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
fi

step "Windows programs (32-bit)"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
for program in tavrocModManager tessary tavrocArchiveTool; do
  exe="build/win32/bin/$program.exe"
  file "$exe" | grep -q 'PE32 executable (console) Intel 80386' || { echo "$exe is not a 32-bit console program"; exit 1; }
  # Only the system's own libraries may be needed.
  if i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name/ {print tolower($3)}' |
      grep -vxE 'kernel32.dll|msvcrt.dll|advapi32.dll|user32.dll|shell32.dll'; then
    echo "$exe needs a library that Windows does not have"; exit 1
  fi
done

step "Windows test pass under wine"
cmake --preset win64-wine >/dev/null
cmake --build --preset win64-wine -j "$jobs"
ctest --preset win64-wine -j 4

# Where wine can run 32-bit programs, the shipping programs face the command-line tests too.
if wine build/win32/bin/tessary.exe 2>/dev/null | grep -q .; then
  step "command-line tests of the 32-bit programs under wine"
  (cd tests/cli && TAVROC_BIN_DIR="$PWD/../../build/win32/bin" TAVROC_EXE_SUFFIX=.exe TAVROC_RUNNER=wine \
     python3 -m unittest discover -p 'test_*.py')
else
  echo "(this machine's wine cannot run 32-bit programs: the 32-bit programs were built, not run)"
fi
