#!/usr/bin/env bash
# The guidance window (57,600 cells) written by dovrelt, buffered, beside
# OGR writing the same polygons with their six attributes as MIF: ogr2ogr
# -f "MapInfo File" -dsco FORMAT=MIF from a CSV of the same cells (WKT and
# the attribute columns, types detected), the output stage alone of the
# route a GDAL user would script. The CSV is made beforehand from dovrelt's
# own pair, untimed. Both run in this one script, alternately, several
# times; the figure of each is its smallest CPU time (user + system, from
# /usr/bin/time -v), which is the least disturbed by other work on a busy
# machine. Goal: dovrelt's CPU at most 0.15 x OGR's.
# Usage: bench/ogr_comparison.sh [build dir] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-5}
command -v ogr2ogr >/dev/null || { echo "ogr2ogr not found (Debian: gdal-bin)" >&2; exit 1; }
source bench/guidance_window.sh

printf '%s' "$answers" >"$work/answers"

# CPU seconds (user + system) of the last timed command, from /usr/bin/time -v.
cpu_of() {
  awk -F': ' '/User time/ { u = $2 } /System time/ { s = $2 } END { printf "%.3f\n", u + s }' "$1"
}

run_dovrelt() {  # a fresh folder each time: the run makes its files new
  rm -rf "$work/run" && mkdir -p "$work/run"
  (cd "$work/run" && DOVRELT_OUTPUT_BUFFER=1M DOVRELT_DRIVES="r:$cd_dir" XDG_CONFIG_HOME="$work" \
    /usr/bin/time -v -o "$work/dovrelt-time.txt" "$program" <"$work/answers" >transcript.txt)
}

run_ogr() {
  rm -rf "$work/ogr" && mkdir -p "$work/ogr"
  /usr/bin/time -v -o "$work/ogr-time.txt" \
    ogr2ogr -f "MapInfo File" -dsco FORMAT=MIF "$work/ogr/cells.mif" "$work/cells.csv" -oo AUTODETECT_TYPE=YES
}

run_dovrelt
cells=$(grep -a 'データ数：' "$work/run/transcript.txt" | tr -dc '0-9')
ogr2ogr -f CSV -lco GEOMETRY=AS_WKT "$work/cells.csv" "$work/run/out.MIF" 2>/dev/null
rows=$(($(wc -l <"$work/cells.csv") - 1))
[ "$rows" = "$cells" ] || { echo "the CSV has $rows rows for $cells cells" >&2; exit 1; }

best_dovrelt=999 best_ogr=999
for _ in $(seq "$rounds"); do
  run_dovrelt
  run_ogr 2>/dev/null
  best_dovrelt=$(awk -v a="$best_dovrelt" -v b="$(cpu_of "$work/dovrelt-time.txt")" 'BEGIN { print (b < a ? b : a) }')
  best_ogr=$(awk -v a="$best_ogr" -v b="$(cpu_of "$work/ogr-time.txt")" 'BEGIN { print (b < a ? b : a) }')
done
printf 'guidance window, %d cells, load %s\n' "$cells" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '  %-40s %8.3f s CPU\n' "dovrelt, DOVRELT_OUTPUT_BUFFER=1M" "$best_dovrelt" \
  "ogr2ogr -f \"MapInfo File\" FORMAT=MIF" "$best_ogr"
printf '  ratio %.3f (goal at most 0.15)\n' "$(awk -v a="$best_dovrelt" -v b="$best_ogr" 'BEGIN { print a / b }')"
