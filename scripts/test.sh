#!/usr/bin/env bash
# Builds and runs every test, in the normal build and under the sanitizers,
# runs the normal build's tests once more with the output buffer on (every
# test must hold in both output modes), then checks the installed program
# and the Debian package, then the Windows build under Wine and its console
# window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
scripts/check_layers.sh
for config in build:OFF build-asan:ON; do
  dir=${config%%:*}; san=${config##*:}
  cmake -S . -B "$dir" -G Ninja -DDOVRELT_SANITIZE="$san" -DDOVRELT_WERROR=ON -DBUILD_TESTING=ON >/dev/null
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
DOVRELT_OUTPUT_BUFFER=1M ctest --test-dir build --output-on-failure -j "$jobs"
scripts/package_test.sh build
scripts/test-windows.sh
scripts/test-window.sh build-window
