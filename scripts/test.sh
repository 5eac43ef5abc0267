#!/usr/bin/env bash
# Builds and runs every test, in the normal build and under the sanitizers,
# then the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
for config in build:OFF build-asan:ON; do
  dir=${config%%:*}; san=${config##*:}
  cmake -S . -B "$dir" -G Ninja -DDOVRELT_SANITIZE="$san" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
scripts/test-windows.sh
