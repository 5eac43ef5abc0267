# The guidance window's run, shared by the benchmark scripts that time it:
# sourced with $build set, it builds dovrelt and the benchmark CD, makes a
# scratch folder $work (removed at the end), and sets $cd_dir, $program and
# $answers (the dialogue's answers, one a line).
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target dovrelt make_sample_cd >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd_dir="$build/bench-cd"
[ -f "$cd_dir/zumei.csv" ] || "$build/make_sample_cd" "$cd_dir" --preset bench >/dev/null
cd_dir=$(cd "$cd_dir" && pwd)
program=$(cd "$build" && pwd)/dovrelt
answers=$'r:\n36.15\n36.05\n139.3\n139.15\nout\n\n'
