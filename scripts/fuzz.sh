#!/usr/bin/env bash
# Runs every fuzz target for a while with libFuzzer (clang, AddressSanitizer
# and UndefinedBehaviorSanitizer), starting from its seed corpus.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     default: 60 seconds, every target
#
# New inputs go to build-fuzz/corpus/<target> (the seeds in fuzz/corpus are
# not changed; copy an input there by hand to keep it), a crash to
# build-fuzz/artifacts/. Exit status 1 when a target failed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
CXX=${CXX:-clang++} cmake -S . -B build-fuzz -G Ninja -DDOVRELT_FUZZ=ON -DDOVRELT_SANITIZE=ON -DDOVRELT_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "${DOVRELT_JOBS:-$(nproc)}" --target "${targets[@]}"
mkdir -p build-fuzz/artifacts
failed=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  # A target's own libFuzzer options, one line in fuzz/<target>.options.
  options=()
  [ -f "fuzz/$t.options" ] && read -ra options < "fuzz/$t.options"
  echo "== $t: ${seconds}s"
  if ! UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
      "build-fuzz/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 "${options[@]}" \
      -artifact_prefix="build-fuzz/artifacts/$t-" "build-fuzz/corpus/$t" "fuzz/corpus/$t" 2>"build-fuzz/$t.log"; then
    echo "$t FAILED: see build-fuzz/$t.log and build-fuzz/artifacts/"
    failed=1
  fi
  grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "build-fuzz/$t.log" | tail -1 || true
done
exit $failed
