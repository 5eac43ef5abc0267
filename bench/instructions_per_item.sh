#!/usr/bin/env bash
# User-space instructions per output item at the guidance window, counted
# with callgrind (repeatable on a busy machine), unbuffered and buffered.
#
# valgrind computes x87 arithmetic with 64-bit doubles, not the 80-bit
# format, so under it the calculation pass does not compute what the program
# computes (it may stop at its first cell with error 9, or run on with other
# values). What is counted is therefore the run up to the calculation pass
# (callgrind's count dumped just before RunCalculationPass): the sheet scan with the
# ".MIF" polygons and the cell list, the data range check, the grid and the
# cell index; the ".MIF" written under valgrind is compared with a native
# run's, byte for byte, to show that this part did the same work. Items: 14
# per cell for the polygon, 5 for the cell list line, 3 for the cell index,
# and the 14 of the header. Usage: bench/instructions_per_item.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
source bench/guidance_window.sh

mkdir -p "$work/native"
(cd "$work/native" && printf '%s' "$answers" | DOVRELT_DRIVES="r:$cd_dir" XDG_CONFIG_HOME="$work" "$program" >transcript.txt)
cells=$(grep -a 'データ数：' "$work/native/transcript.txt" | tr -dc '0-9')
items=$((22 * cells + 14))
printf '%-10s %14s %10s %12s\n' mode instructions items per_item
for mode in default buffered; do
  dir="$work/$mode"
  mkdir -p "$dir"
  setting=""
  [ "$mode" = buffered ] && setting=1M
  (cd "$dir" && printf '%s' "$answers" | DOVRELT_OUTPUT_BUFFER=$setting DOVRELT_DRIVES="r:$cd_dir" XDG_CONFIG_HOME="$work" \
    valgrind --tool=callgrind --dump-before='dovrelt::RunCalculationPass*' --callgrind-out-file=callgrind.out \
    "$program" >transcript.txt 2>valgrind.txt) || true
  if ! cmp -s "$work/native/out.MIF" "$dir/out.MIF"; then
    echo "$mode: the .MIF under valgrind differs from the native run's; no figure" >&2
    exit 1
  fi
  # The part dumped before the calculation pass, or the whole run if it ended before it.
  part="$dir/callgrind.out.1"
  [ -f "$part" ] || part="$dir/callgrind.out"
  ir=$(awk '/^summary:/ { print $2 }' "$part")
  printf '%-10s %14d %10d %12.1f\n' "$mode" "$ir" "$items" "$(awk -v a="$ir" -v b="$items" 'BEGIN { print a / b }')"
done
