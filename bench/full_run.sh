#!/usr/bin/env bash
# Builds the program, the sample CD generator and the full-run benchmark,
# then times complete runs at the guidance window and at the largest window
# (2200 x 2200 cells). Extra arguments go to full_run_bench (for example
# --benchmark_filter=guidance for the short run only, --work DIR for where
# the runs write their ~2 GB of output). Not part of the test command.
#
# When Wine and the mingw-w64 cross compiler are installed, the Windows
# program (dovrelt.exe) then runs the guidance window under Wine, and its
# wall time is shown beside a Linux run of the same window made right before
# it. A figure, not a goal: Wine's costs are not those of Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "${DOVRELT_JOBS:-$(nproc)}" --target dovrelt make_sample_cd full_run_bench
./build/full_run_bench "$@"

if ! command -v wine >/dev/null || ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "no Wine or no mingw-w64: the Windows run is left out"
  exit 0
fi
# The toolchain is given only when the build folder is made.
toolchain=()
[ -f build-windows/CMakeCache.txt ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
cmake -S . -B build-windows -G Ninja "${toolchain[@]}" -DDOVRELT_BENCH=OFF >/dev/null
cmake --build build-windows -j "${DOVRELT_JOBS:-$(nproc)}" --target dovrelt
cd_dir=$root/build/bench-cd
[ -f "$cd_dir/zumei.csv" ] || ./build/make_sample_cd "$cd_dir" --preset bench >/dev/null
export WINEDEBUG=-all WINEPREFIX=$root/build-windows/bench-wineprefix WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
[ -d "$WINEPREFIX" ] || { wineboot --init >/dev/null 2>&1; wineserver -w; }
ln -sfn "$cd_dir" "$WINEPREFIX/dosdevices/r:"
work=$(mktemp -d)
trap 'rm -rf "$work"; wineserver -k 2>/dev/null || true' EXIT
answers=$'r:\n36.15\n36.05\n139.3\n139.15\nbench\n\n'  # the guidance window, as full_run_bench
wine cmd /c exit >/dev/null 2>&1  # the prefix's server up before the clock starts

wall() {  # wall seconds of "$@" with the answers on standard input, run in $work/$side
  local side=$1; shift
  mkdir -p "$work/$side/config"
  local start end
  start=$(date +%s.%N)
  (cd "$work/$side" && printf '%s' "$answers" | "$@" >transcript.txt)
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}
linux=$(DOVRELT_DRIVES="r:$cd_dir" XDG_CONFIG_HOME="$work/linux/config" wall linux "$root/build/dovrelt")
windows=$(wall windows wine "$root/build-windows/dovrelt.exe")
same=no
cmp -s "$work/linux/bench.mid" "$work/windows/bench.mid" && cmp -s "$work/linux/bench.MIF" "$work/windows/bench.MIF" && same=yes
printf '\nguidance window 0.10 x 0.15, wall time\n'
printf '  %-28s %8.2f s\n' "Linux dovrelt" "$linux" "Windows dovrelt.exe (Wine)" "$windows"
printf '  same .MIF/.mid pair: %s\n' "$same"
