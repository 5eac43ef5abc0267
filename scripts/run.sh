#!/usr/bin/env bash
# Builds the program, makes the sample data CD once (build/sample-cd), and
# starts Dovrelt in this terminal with drive r: standing for that CD, so that
# the prompt's example "r:" works as printed. The mapping is given to this
# run only (DOVRELT_DRIVES); the user's own drive table is not touched.
# The output files go to the directory this script is started from.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target dovrelt make_sample_cd
cd_dir="$root/build/sample-cd"
if [ ! -f "$cd_dir/zumei.csv" ]; then
  ./build/make_sample_cd "$cd_dir" --preset tokyo
fi
cd "$here"
DOVRELT_DRIVES="r:$cd_dir${DOVRELT_DRIVES:+;$DOVRELT_DRIVES}" exec "$root/build/dovrelt"
