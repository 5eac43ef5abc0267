#!/usr/bin/env bash
# Tries the Windows program under Wine on the sample CD: builds dovrelt.exe
# and its message DLL (build-windows) and the sample CD (build/sample-cd)
# when they are missing, and starts the program in its own console window
# with drive R: standing for the CD, so that the prompt's example "r:" works
# as printed. The drive and the message DLL's folder are given in a Wine
# prefix of this script's own (build-windows/run-prefix, or $WINEPREFIX when
# set); the drive is taken away again when the run ends. The build is quiet:
# its output is shown only when it fails. The output files go to the
# directory this script is started from (from the top of the source tree:
# its runs/ folder).
#
#   scripts/run-windows.sh            the console window (needs an X display)
#   scripts/run-windows.sh --stream   the dialogue in this terminal instead
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
stream=0
[ "${1:-}" = --stream ] && stream=1
mkdir -p build build-windows
log="$root/build-windows/run-build.log"
: >"$log"
built() {  # description, command...
  local what=$1
  shift
  "$@" >>"$log" 2>&1 || { cat "$log" >&2; echo "run-windows.sh: $what failed (log: $log)" >&2; exit 1; }
}
if [ ! -x build/make_sample_cd ]; then
  configure=(cmake -S . -B build -G Ninja)
  [ -f build/CMakeCache.txt ] || configure+=(-DBUILD_TESTING=OFF)
  built "the Linux build" "${configure[@]}"
  built "the Linux build" cmake --build build -j "${DOVRELT_JOBS:-$(nproc)}" --target make_sample_cd
fi
if [ ! -f build-windows/CMakeCache.txt ]; then
  built "the Windows build" cmake -S . -B build-windows -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DDOVRELT_BENCH=OFF -DBUILD_TESTING=OFF
fi
built "the Windows build" cmake --build build-windows -j "${DOVRELT_JOBS:-$(nproc)}" --target dovrelt dovrelt-messages
cd_dir="$root/build/sample-cd"
[ -f "$cd_dir/zumei.csv" ] || built "making the sample CD" ./build/make_sample_cd "$cd_dir" --preset tokyo

export WINEPREFIX=${WINEPREFIX:-$root/build-windows/run-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -d "$WINEPREFIX/dosdevices" ]; then
  echo "run-windows.sh: making the Wine prefix $WINEPREFIX (once)" >&2
  built "wineboot" wineboot --init
  wineserver -w
fi
# The message DLL's folder, as an installation would set it.
built "setting the message DLL's folder" wine reg add 'HKCU\Software\Dovrelt\Environment' /v RuntimeFolder \
  /t REG_SZ /d "$(winepath -w "$root/build-windows")\\" /f
drive="$WINEPREFIX/dosdevices/r:"
if [ -e "$drive" ] || [ -L "$drive" ]; then
  echo "run-windows.sh: drive R: of $WINEPREFIX is already taken" >&2
  exit 1
fi
ln -s "$cd_dir" "$drive"
trap 'rm -f "$drive"' EXIT
# Started from the top of the source tree, the pair goes to runs/ (which git
# ignores) rather than among the sources.
if [ "$here" = "$root" ]; then
  mkdir -p runs
  here=$root/runs
fi
cd "$here"
status=0
if [ $stream = 1 ]; then
  # A pipe on standard output makes the program use the plain stream.
  wine "$root/build-windows/dovrelt.exe" | cat || status=$?
else
  [ -n "${DISPLAY:-}" ] || { echo "run-windows.sh: no X display (DISPLAY); try --stream" >&2; exit 1; }
  wine "$root/build-windows/dovrelt.exe" || status=$?
fi
exit $status
