#!/usr/bin/env bash
# Cross-builds Dovrelt for 64-bit Windows (mingw-w64) and runs every test
# under Wine: a fresh Wine prefix inside the build tree for each run, no Wine
# debug output, no display (message boxes then fall back to standard error).
# The end-to-end comparison needs the Linux build in build/ (scripts/test.sh
# makes it first; this script makes what it needs of it when run alone).
set -euo pipefail
source "$(dirname "$0")/wine_fixed_layout.sh"
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${DOVRELT_JOBS:-$(nproc)}
dir=build-windows
if [ ! -x build/dovrelt ] || [ ! -x build/make_sample_cd ]; then
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build -j "$jobs" --target dovrelt make_sample_cd
fi
export WINEDEBUG=-all
export WINEPREFIX="$root/$dir/wineprefix"
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$dir"
# One prefix per test run; its wineserver goes with it, and the prefix
# (some 700 MB) is removed when the script ends, however it ends.
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
wineboot --init >/dev/null 2>&1
wineserver -w
# The toolchain is given only when the build folder is made.
toolchain=()
[ -f "$dir/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
cmake -S . -B "$dir" -G Ninja "${toolchain[@]}" \
  -DDOVRELT_BENCH=OFF -DDOVRELT_WERROR=ON -DBUILD_TESTING=ON -DDOVRELT_LINUX_BUILD_DIR="$root/build" >/dev/null
# The build runs the test programs under Wine to list their tests. The
# installer and the portable zip are built for their tests (each of which
# makes a Wine prefix of its own).
cmake --build "$dir" -j "$jobs"
cmake --build "$dir" -j "$jobs" --target installer portable-zip
# The prefix's server and Wine's own services are up before the first test
# and stay up until the end (the trap ends them), started here with nothing
# of ctest's pipes: no test's program then starts while the server is
# starting or ending, or waits for the services it started to go. The
# packaging tests' prefixes have servers of their own, started in the same
# way.
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1
status=0
ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=$?
exit $status
