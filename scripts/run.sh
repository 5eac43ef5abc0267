#!/usr/bin/env bash
# Builds the program and its message library, makes the sample data CD once
# (build/sample-cd), and starts Dovrelt in this terminal with drive r:
# standing for that CD, so that the prompt's example "r:" works as printed,
# and with the message library of this build, so that error reports show
# their texts. Both are given to this run only (DOVRELT_DRIVES,
# DOVRELT_MACHINE_ENVIRONMENT, unless already set); the user's own drive
# table and settings are not touched. The build is quiet: its output is shown
# only when it fails, so that piped, standard output is the dialogue's
# transcript alone. The output files go to the directory this script is
# started from.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
log="$root/build/run-build.log"
mkdir -p build
configure=(cmake -S . -B build -G Ninja)
# A first build here needs no GoogleTest; an existing one keeps its settings.
[ -f build/CMakeCache.txt ] || configure+=(-DBUILD_TESTING=OFF)
if ! { "${configure[@]}" && cmake --build build -j "$(nproc)" --target dovrelt dovrelt-messages make_sample_cd; } \
    > "$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (log: $log)" >&2
  exit 1
fi
cd_dir="$root/build/sample-cd"
if [ ! -f "$cd_dir/zumei.csv" ]; then
  ./build/make_sample_cd "$cd_dir" --preset tokyo >> "$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi
settings="$root/build/run-environment"
printf 'RuntimeFolder sz "%s/"\n' "$root/build" > "$settings"
cd "$here"
export DOVRELT_MACHINE_ENVIRONMENT="${DOVRELT_MACHINE_ENVIRONMENT:-$settings}"
DOVRELT_DRIVES="r:$cd_dir${DOVRELT_DRIVES:+;$DOVRELT_DRIVES}" exec "$root/build/dovrelt"
