#!/usr/bin/env bash
# Builds and runs every test, in the normal build and under the sanitizers,
# runs the normal build's tests once more with the output buffer on (every
# test must hold in both output modes), then checks the installed program
# and the Debian package, then the Windows build under Wine and its console
# window under Xvfb.
#
# DOVRELT_JOBS sets how many builds and tests run at once (default: the
# number of processors), here and in every script this one calls. A part
# whose tools are not installed (GDAL for the README's commands, Wine and
# mingw-w64 for the Windows part, Xvfb and the X tools as well for the
# window part) is skipped with a line that says so; with CI=true a missing
# part fails instead, so that CI always runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
export DOVRELT_JOBS=${DOVRELT_JOBS:-$(nproc)}
jobs=$DOVRELT_JOBS

# Runs a part, or skips it when one of its tools is missing.
part() {  # description "tools..." command...
  local what=$1 tool lacking=""
  for tool in $2; do command -v "$tool" >/dev/null || lacking+=" $tool"; done
  shift 2
  if [ -n "$lacking" ]; then
    if [ "${CI:-}" = true ]; then
      echo "test.sh: $what cannot run, not installed:$lacking" >&2
      exit 1
    fi
    echo "test.sh: SKIPPED: $what (not installed:$lacking)"
    return 0
  fi
  "$@"
}
windows_tools="wine wineboot wineserver x86_64-w64-mingw32-g++-posix"
window_tools="$windows_tools Xvfb xdotool xclip xwd xwdtopnm xmodmap xxd python3 localedef"

scripts/check_layers.sh
scripts/check_man_pages.sh
for config in build:OFF build-asan:ON; do
  dir=${config%%:*}; san=${config##*:}
  cmake -S . -B "$dir" -G Ninja -DDOVRELT_SANITIZE="$san" -DDOVRELT_WERROR=ON -DBUILD_TESTING=ON \
    -DDOVRELT_BENCH=ON >/dev/null
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
DOVRELT_OUTPUT_BUFFER=1M ctest --test-dir build --output-on-failure -j "$jobs"
scripts/package_test.sh build
part "the README's commands as written" "python3 ogr2ogr gdal-config" scripts/readme_test.sh
part "the Windows build and its tests under Wine" "$windows_tools" scripts/test-windows.sh
part "the console window under Xvfb and Wine" "$window_tools" scripts/test-window.sh build-window
