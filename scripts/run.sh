#!/usr/bin/env bash
# Builds the program, its message library and dovrelt-import (when GDAL,
# expat and libzip are installed), makes the sample data CD once
# (build/sample-cd), and starts Dovrelt in this terminal with drive r:
# standing for that CD, so that the prompt's example "r:" works as printed,
# and with the message library of this build, so that error reports show
# their texts. Both are given to this run only (DOVRELT_DRIVES,
# DOVRELT_MACHINE_ENVIRONMENT, unless already set); the user's own drive
# table and settings are not touched. The build is quiet: one line on
# standard error says that it is building, and its output is shown only when
# it fails, so that piped, standard output is the dialogue's transcript
# alone. The output files go to the directory this script is started from;
# started from the top of the source tree, to its runs/ folder (which git
# ignores). The exit status is the program's.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
log="$root/build/run-build.log"
mkdir -p build
: >"$log"
built() {  # what, command...
  local what=$1
  shift
  "$@" >>"$log" 2>&1 || { cat "$log" >&2; echo "run.sh: $what failed (log: $log)" >&2; exit 1; }
}
configure=(cmake -S . -B build -G Ninja)
# A first build here needs no GoogleTest; an existing one keeps its settings.
[ -f build/CMakeCache.txt ] || configure+=(-DBUILD_TESTING=OFF)
build() {
  "${configure[@]}" || return
  local targets=(dovrelt dovrelt-messages make_sample_cd)
  # The importer is there when its libraries are.
  ninja -C build -t targets all 2>/dev/null | grep -q '^dovrelt-import:' && targets+=(dovrelt-import)
  cmake --build build -j "${DOVRELT_JOBS:-$(nproc)}" --target "${targets[@]}"
}
# A build with nothing to do is over in a moment; one that takes longer
# says so, in one line.
build >>"$log" 2>&1 &
builder=$!
for _ in $(seq 10); do kill -0 "$builder" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$builder" 2>/dev/null; then
  echo "run.sh: building dovrelt in build/ (log: build/run-build.log)" >&2
fi
wait "$builder" || { cat "$log" >&2; echo "run.sh: the build failed (log: $log)" >&2; exit 1; }
cd_dir="$root/build/sample-cd"
[ -f "$cd_dir/zumei.csv" ] || built "making the sample CD" ./build/make_sample_cd "$cd_dir" --preset tokyo
settings="$root/build/run-environment"
printf 'RuntimeFolder sz "%s/"\n' "$root/build" > "$settings"
if [ "$here" = "$root" ]; then
  mkdir -p runs
  here=$root/runs
fi
cd "$here"
export DOVRELT_MACHINE_ENVIRONMENT="${DOVRELT_MACHINE_ENVIRONMENT:-$settings}"
DOVRELT_DRIVES="r:$cd_dir${DOVRELT_DRIVES:+;$DOVRELT_DRIVES}" exec "$root/build/dovrelt"
