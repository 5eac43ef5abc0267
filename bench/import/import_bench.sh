#!/usr/bin/env bash
# The importer's speed goals, measured in one run on a generated first-order
# mesh (64 meshes, 54 M cells) of DEM10B in nested ZIPs:
#   1. dovrelt-import --jobs 1 against the floor: unzipping every mesh and a
#      plain expat pass over it (unzip -p | expat_pass), goal <= 1.5 x;
#   2. dovrelt-import on all cores against gdalwarp -r average from the same
#      cells as one GeoTIFF to the same 50 m grid on the Tokyo datum, goal
#      faster.
# Also the peak memory (/usr/bin/time -v) and the bytes of --jobs 1 and of
# all cores compared. Extra argument: the data folder (default
# build/import-bench, about 400 MB, made once). Not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
data=${1:-$root/build/import-bench}
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target dovrelt-import make_dem10b_pack expat_pass sheet_resampler_bench
pack=$data/PackDLMap-5339-DEM10B.zip tiff=$data/5339-DEM10B.tif
[ -f "$pack" ] && [ -f "$tiff" ] || ./build/make_dem10b_pack "$data" 5339 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() { /usr/bin/time -f %e -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err"; exit 1; }; cat "$work/time"; }

floor_pass() {
  for inner in $(unzip -Z1 "$pack"); do
    unzip -p "$pack" "$inner" >"$work/inner.zip"
    unzip -p "$work/inner.zip" | ./build/expat_pass >/dev/null
  done
}
export -f floor_pass
export pack work

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
floor=$(seconds bash -c floor_pass)
one=$(seconds ./build/dovrelt-import --jobs 1 "$work/one" "$pack")
/usr/bin/time -v ./build/dovrelt-import "$work/all" "$pack" 2>"$work/all.log" >/dev/null
all=$(grep 'Elapsed (wall' "$work/all.log" | sed 's/.*: //' | awk -F: '{print ($1 * 60 + $2)}')
peak=$(grep 'Maximum resident' "$work/all.log" | awk '{print $NF}')
warp=$(seconds gdalwarp -q -overwrite -r average -t_srs EPSG:4301 -te 139 35.333333333333333 140 36 -ts 1600 1600 \
  "$tiff" "$work/warp.tif")
same=no
diff -rq "$work/one" "$work/all" >/dev/null && same=yes
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'unzip + expat pass        %6.2f s\n' "$floor"
printf 'dovrelt-import --jobs 1   %6.2f s  (%.2f x the floor, goal <= 1.5)\n' "$one" "$(awk "BEGIN {print $one / $floor}")"
printf 'dovrelt-import, %2d cores  %6.2f s  (peak %d MiB; same bytes as --jobs 1: %s)\n' "$(nproc)" "$all" \
  "$((peak / 1024))" "$same"
printf 'gdalwarp -r average       %6.2f s  (dovrelt-import on all cores %.2f x it, goal < 1)\n' "$warp" \
  "$(awk "BEGIN {print $all / $warp}")"
./build/sheet_resampler_bench --benchmark_min_time=0.2
