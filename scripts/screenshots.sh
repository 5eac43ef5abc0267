#!/usr/bin/env bash
# Screenshots of the console window for docs/screenshots/: runs a Windows
# program under Wine in a virtual X server, plays lists of steps to it with
# xdotool and saves a picture of the window (with the title bar Wine draws
# itself) at every "shot" step.
#
#   scripts/screenshots.sh [PROGRAM.exe [OUTPUT-DIR [STEPS-FILE...]]]
#
# Without arguments: dovrelt.exe of the Windows build (built when missing)
# on the sample CD, in drive R: of the screenshots' own Wine prefix, with
# the message DLL of that build, playing docs/screenshots/run.steps (the
# dialogue and the end of a run), docs/screenshots/error.steps (a second run
# on the same name: the error report) and docs/screenshots/overwrite.steps
# (the overwrite caret), into docs/screenshots.
# Each steps file is one run of the program; all runs share one scratch
# folder, so that a later run sees the files of an earlier one. A steps
# file has one step a line:
#   type TEXT      types TEXT (Japanese too)
#   key KEYS       presses keys, xdotool names (Return, BackSpace, ctrl+c)
#   sleep SECONDS  waits
#   wait FILE      waits (up to 2 minutes) until FILE of the scratch folder
#                  is gone
#   shot NAME      saves OUTPUT-DIR/NAME.png
#   caretshot NAME the same, taken while the blinking caret is shown: of ten
#                  pictures 0.1 s apart, the one with the most lit pixels
# Blank lines and lines starting with "#" are skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
program=${1:-}
outdir=${2:-$root/docs/screenshots}
shift $(($# > 2 ? 2 : $#))
steps_files=("$@")
build=$root/build-window
[ ${#steps_files[@]} -gt 0 ] ||
  steps_files=("$root/docs/screenshots/run.steps" "$root/docs/screenshots/error.steps" "$root/docs/screenshots/overwrite.steps")

if [ -z "$program" ]; then
  jobs=${DOVRELT_JOBS:-$(nproc)}
  if [ ! -x build/make_sample_cd ]; then
    cmake -S . -B build -G Ninja >/dev/null
    cmake --build build -j "$jobs" --target make_sample_cd >/dev/null
  fi
  [ -f build/sample-cd/zumei.csv ] || build/make_sample_cd build/sample-cd --preset tokyo >/dev/null
  if [ ! -f build-windows/CMakeCache.txt ]; then
    cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DDOVRELT_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
  fi
  cmake --build build-windows -j "$jobs" --target dovrelt dovrelt-messages >/dev/null
  program=$root/build-windows/dovrelt.exe
fi
case $program in /*) ;; *) program=$root/$program ;; esac
mkdir -p "$outdir" "$build"
work=$(mktemp -d "$build/screenshots.XXXXXX")
mkdir -p "$work/run"
export WINEDEBUG=-all WINEPREFIX=$build/wineprefix-screenshots LANG=${LANG:-C.UTF-8}
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The characters outside the keyboard map that the steps type get key codes
# of their own before Wine starts: xdotool would otherwise remap a spare key
# code for each while typing, and Wine can take a key before the new map.
codes=($(xmodmap -pke | awk 'NF == 3 { print $2 }'))
i=0
while IFS= read -r c; do
  xmodmap -e "keycode ${codes[i]} = U$(printf %s "$c" | iconv -f UTF-8 -t UTF-16BE | xxd -p | tr a-f A-F)"
  i=$((i + 1))
done < <({ echo 東; sed -n 's/^type //p' "${steps_files[@]}"; } | LC_ALL=C.UTF-8 grep -o '[^ -~]' | sort -u)

if [ ! -d "$WINEPREFIX" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
# Without a window manager Wine draws the title bar and frame itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w

# The sample CD as drive R:, and the message DLL's folder (the program's).
[ -d "$root/build/sample-cd" ] && ln -sfn "$root/build/sample-cd" "$WINEPREFIX/dosdevices/r:"
wine reg add 'HKCU\Software\Dovrelt\Environment' /v RuntimeFolder /t REG_SZ \
  /d "$(winepath -w "$(dirname "$program")")\\" /f >/dev/null 2>&1

name=$(basename "$program" .exe)
play() {  # steps-file
  # Neither standard input nor output a pipe or a file: the program opens
  # its window.
  (cd "$work/run" && exec wine "$program" </dev/null >/dev/null 2>>"$work/program.err") &
  local pid=$! window="" line verb arg
  for _ in $(seq 200); do
    window=$(xdotool search --name "^$name\$" 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no window named $name" >&2; exit 1; }
  sleep 0.5
  xdotool mousemove --window "$window" 200 200 click 1
  sleep 0.2
  # Wine loses the first key outside the keyboard map after it starts; spend
  # it on characters that the line editor's clear-line key (Shift+Home) takes
  # away again.
  xdotool type --delay 100 "東東"
  sleep 0.3
  xdotool key shift+Home
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in ''|'#'*) continue ;; esac
    verb=${line%% *}
    arg=${line#* }
    case $verb in
      type) xdotool type --delay 40 "$arg" ;;
      key) xdotool key --delay 40 $arg ;;
      sleep) sleep "$arg" ;;
      wait) for _ in $(seq 1200); do [ -e "$work/run/$arg" ] || break; sleep 0.1; done ;;
      shot)
        sleep 0.3
        xwd -silent -id "$window" | xwdtopnm 2>/dev/null | pnmtopng >"$outdir/$arg.png"
        echo "$outdir/$arg.png" ;;
      caretshot)
        sleep 0.3
        local best=-1 sum
        for _ in $(seq 10); do
          xwd -silent -id "$window" | xwdtopnm 2>/dev/null >"$work/shot.ppm"
          sum=$(pamsumm -sum -brief <"$work/shot.ppm"); sum=${sum%.*}
          [ "$sum" -gt "$best" ] && { best=$sum; cp "$work/shot.ppm" "$work/best.ppm"; }
          sleep 0.1
        done
        pnmtopng <"$work/best.ppm" >"$outdir/$arg.png"
        echo "$outdir/$arg.png" ;;
      *) echo "unknown step: $line" >&2; exit 1 ;;
    esac
  done <"$1"
  # A program still running after its steps is ended with the prefix.
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && wineserver -k 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

for steps in "${steps_files[@]}"; do
  case $steps in /*) ;; *) steps=$root/$steps ;; esac
  play "$steps"
done
