#!/usr/bin/env bash
# Builds the program, the sample CD generator and the full-run benchmark,
# then times complete runs at the guidance window and at the largest window
# (2200 x 2200 cells). Extra arguments go to full_run_bench (for example
# --benchmark_filter=guidance for the short run only, --work DIR for where
# the runs write their ~2 GB of output). Not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target dovrelt make_sample_cd full_run_bench
exec ./build/full_run_bench "$@"
