#!/usr/bin/env bash
# Screenshots of the console window for docs/screenshots/: runs a Windows
# program under Wine in a virtual X server, plays a list of steps to it
# with xdotool and saves a picture of the window (with the title bar Wine
# draws itself) at every "shot" step.
#
#   scripts/screenshots.sh [PROGRAM.exe [STEPS-FILE [OUTPUT-DIR]]]
#
# Without arguments: the window probe (built into build-window) and its own
# dialogue below, into docs/screenshots. A steps file has one step a line:
#   type TEXT      types TEXT (Japanese too)
#   key KEYS       presses keys, xdotool names (Return, BackSpace, ctrl+c)
#   sleep SECONDS  waits
#   shot NAME      saves OUTPUT-DIR/NAME.png
# Blank lines and lines starting with "#" are skipped. The program runs in
# the steps file's folder, so that relative paths in the answers work.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
program=${1:-}
steps=${2:-}
outdir=${3:-$root/docs/screenshots}
build=$root/build-window

if [ -z "$program" ]; then
  cmake -S tests/windows_window -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
  program=$build/window_probe.exe
fi
case $program in /*) ;; *) program=$root/$program ;; esac
mkdir -p "$outdir" "$build"
work=$(mktemp -d "$build/screenshots.XXXXXX")

if [ -z "$steps" ]; then
  steps=$work/steps
  cat >"$steps" <<'EOF'
sleep 1
type D
key Return
type 北緯
key Return
sleep 0.5
shot dialogue
type 35.5
key Return
sleep 1.5
shot error-report
# The report's key wait: any key goes on.
key space
sleep 0.5
shot end
EOF
fi
case $steps in /*) ;; *) steps=$root/$steps ;; esac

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
done < <({ echo 東; sed -n 's/^type //p' "$steps"; } | LC_ALL=C.UTF-8 grep -o '[^ -~]' | sort -u)

if [ ! -d "$WINEPREFIX" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
# Without a window manager Wine draws the title bar and frame itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w

(cd "$(dirname "$steps")" && wine "$program" >"$work/program.out" 2>&1) &
name=$(basename "$program" .exe)
window=""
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
    shot)
      sleep 0.3
      xwd -silent -id "$window" | xwdtopnm 2>/dev/null | pnmtopng >"$outdir/$arg.png"
      echo "$outdir/$arg.png" ;;
    *) echo "unknown step: $line" >&2; exit 1 ;;
  esac
done <"$steps"
