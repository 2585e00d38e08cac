#!/usr/bin/env bash
# Builds and runs every test: the native tests, the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, the Windows programs (32-bit) and the Windows test pass under wine.
# Every stage runs even when an earlier one failed (unless it needs what failed); the script ends
# with one line per stage and fails when any stage failed.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
export WINEDEBUG=-all
wine64=/usr/lib/wine/wine64

declare -a summary=()
failed=0

step() { printf '\n=== %s\n' "$*"; }
# run_stage NAME COMMAND...: runs the command as one stage and records how it ended.
run_stage() {
  local name=$1
  shift
  step "$name"
  local start=$SECONDS
  if "$@"; then
    summary+=("passed   $name ($((SECONDS - start)) s)")
    return 0
  fi
  summary+=("FAILED   $name ($((SECONDS - start)) s)")
  failed=1
  return 1
}
skip_stage() {
  summary+=("skipped  $1: $2")
}

native() {
  cmake --preset default >/dev/null &&
    cmake --build --preset default -j "$jobs" &&
    ctest --preset default -j "$jobs"
}

sanitizers() {
  cmake --preset asan >/dev/null &&
    cmake --build --preset asan -j "$jobs" &&
    ctest --preset asan -j "$jobs"
}

fuzz_targets() {
  cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$jobs"
}

windows_programs() {
  cmake --preset win32 >/dev/null && cmake --build --preset win32 -j "$jobs" || return 1
  local program exe
  for program in tavrocModManager tessary tavrocArchiveTool; do
    exe="build/win32/bin/$program.exe"
    file "$exe" | grep -q 'PE32 executable (console) Intel 80386' || { echo "$exe is not a 32-bit console program"; return 1; }
    # Only the system's own libraries may be needed.
    if i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name/ {print tolower($3)}' |
        grep -vxE 'kernel32.dll|msvcrt.dll|advapi32.dll|user32.dll|shell32.dll'; then
      echo "$exe needs a library that Windows does not have"
      return 1
    fi
  done
}

# Wine starts its server and services at the first program, which can take longer than a test's
# time limit on a cold machine: they are started here, once, and kept running for the tests.
start_wine() {
  wineserver -p >/dev/null 2>&1
  local attempt
  for attempt in 1 2 3; do
    if timeout 300 "$wine64" cmd /c exit >/dev/null 2>&1; then
      return 0
    fi
    echo "wine did not start (attempt $attempt)"
  done
  return 1
}

windows_test_pass() {
  cmake --preset win64-wine >/dev/null &&
    cmake --build --preset win64-wine -j "$jobs" &&
    ctest --preset win64-wine -j 4
}

windows_cli_tests() {
  (cd tests/cli && TAVROC_BIN_DIR="$PWD/../../build/win32/bin" TAVROC_EXE_SUFFIX=.exe TAVROC_RUNNER=wine \
     python3 -m unittest discover -p 'test_*.py')
}

run_stage "native build and tests" native
run_stage "AddressSanitizer and UndefinedBehaviorSanitizer" sanitizers

# The fuzz targets need clang, which the set-up script does not install: where it is at hand,
# they are built, so that they keep up with the code they drive.
if command -v clang++ >/dev/null; then
  run_stage "fuzz targets (built, not run)" fuzz_targets
else
  skip_stage "fuzz targets" "clang++ is not installed"
fi

windows_built=0
run_stage "Windows programs (32-bit)" windows_programs && windows_built=1

if run_stage "starting wine" start_wine; then
  run_stage "Windows test pass under wine" windows_test_pass
  # Where wine can run 32-bit programs, the shipping programs face the command-line tests too.
  if ((windows_built == 0)); then
    skip_stage "command-line tests of the 32-bit programs under wine" "the 32-bit programs were not built"
  elif wine build/win32/bin/tessary.exe 2>/dev/null | grep -q .; then
    run_stage "command-line tests of the 32-bit programs under wine" windows_cli_tests
  else
    skip_stage "command-line tests of the 32-bit programs under wine" \
      "this machine's wine cannot run 32-bit programs (the programs were built, not run)"
  fi
else
  skip_stage "Windows test pass under wine" "wine did not start"
  skip_stage "command-line tests of the 32-bit programs under wine" "wine did not start"
fi

printf '\n=== stages\n'
printf '%s\n' "${summary[@]}"
exit "$failed"
