#!/usr/bin/env bash
# The console window under Wine, in a virtual X server without a window
# manager. Drives the Windows program itself (dovrelt.exe, from the Windows
# build in build-windows) and the window probe (tests/windows_window: the
# window backend with the console's model, on a small dialogue of its own)
# with xdotool as a user would, and checks what the window shows by its own
# copy command, read back from the X side (xclip) and from the Windows side
# (clipboard_reader.exe).
#
#   scripts/test-window.sh [build-dir]      (default build-window)
#   DOVRELT_WINDOW_CASES="caret_and_composition boxes" scripts/test-window.sh
#                                           (only the cases named)
#
# dovrelt.exe on the sample CD (drive r: of the Wine prefix): the whole
# dialogue with editing keys and a retried field, the screen after it
# compared with the screen the Linux program's transcript gives, the window
# closed at the last prompt (exit status 0, the pair equal to the Linux
# build's, each file ending with its 0x1A); the error report of a second run
# on the same name, on the screen (exit status 1); Ctrl+C at a prompt (the break report);
# the window closed during the calculation (the files
# closed with their 0x1A, the .mid a beginning of the Linux one). As from
# Explorer (wine start /wait): its window the only one shown, the dialogue,
# the pair; redirected from a file and through pipes: no window, the Linux
# transcript, pair and exit status; --version and a wrong argument started
# that way: a box each, exit status 0 and 2.
#
# The probe: the message-box forms; the clipboard held by another program;
# the caret (a bar, a block in overwrite mode over one or two cells) and
# the composition form at the caret cell, read back, also after the view
# scrolled, and the two carets on the screen;
# the window's sizes, scroll bars, scrolling grid and minimised writes (the
# screen compared pixel for pixel with the grid's picture); a dialogue with
# editing keys, a retried field, Japanese text and the error report's key
# wait (ended by a double-click after F1 did not end it), with the text and
# the picture copy; Ctrl+Break during the computation; the caret blinking at
# a prompt and the window closed there; no caret during the computation and
# the window closed then. The probe's dialogue runs once more
# under a Japanese locale. Every way out must end with exit status 0 (the
# error report of dovrelt.exe: 1).
set -euo pipefail
source "$(dirname "$0")/wine_fixed_layout.sh"
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-window}
case $build in /*) ;; *) build=$root/$build ;; esac

cmake -S tests/windows_window -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j "${DOVRELT_JOBS:-$(nproc)}" >/dev/null
# The Windows program from the Windows build, and the Linux build for the
# sample CD and the pair to compare with (both made here when missing).
jobs=${DOVRELT_JOBS:-$(nproc)}
if [ ! -x build/dovrelt ] || [ ! -x build/make_sample_cd ]; then
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build -j "$jobs" --target dovrelt make_sample_cd >/dev/null
fi
if [ ! -f build-windows/CMakeCache.txt ]; then
  cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DDOVRELT_BENCH=OFF -DDOVRELT_WERROR=ON >/dev/null
fi
cmake --build build-windows -j "$jobs" --target dovrelt >/dev/null
program=$root/build-windows/dovrelt.exe
probe=$build/window_probe.exe
reader=$build/clipboard_reader.exe
work=$build/window-test
rm -rf "$work"
mkdir -p "$work"

export WINEDEBUG=-all
unset WINEPREFIX

# ---------------------------------------------------------------------------
# X server and Wine
# ---------------------------------------------------------------------------

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")

# The Japanese characters the tests type get key codes of their own before
# Wine starts: xdotool would otherwise remap a spare key code for each of
# them while typing, and Wine can take a key before it has seen the new map.
premap_keys() {
  local codes c
  codes=($(xmodmap -pke | awk 'NF == 3 { print $2 }'))
  local i=0
  while IFS= read -r c; do
    xmodmap -e "keycode ${codes[i]} = U$(printf %s "$c" | iconv -f UTF-8 -t UTF-16BE | xxd -p | tr a-f A-F)"
    i=$((i + 1))
  done < <(printf %s "$1" | LC_ALL=C.UTF-8 grep -o . | sort -u)
}
premap_keys "東北緯３５度"

cleanup() {
  for prefix in "$build"/wineprefix*; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    rm -rf "$prefix"  # some 700 MB each
  done
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# A fresh prefix per locale, made once per test run.
use_prefix() {  # name
  export WINEPREFIX=$build/wineprefix-$1
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# ---------------------------------------------------------------------------
# Driving the probe
# ---------------------------------------------------------------------------

start_probe() {  # case-name [probe arguments...]
  out=$work/$1.out
  shift
  wine "$probe" "$@" >"$out" 2>&1 &
  probe_pid=$!
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --name '^window_probe$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { fail "no window"; return 1; }
  sleep 0.5
  xdotool mousemove 100 100 click 1
  sleep 0.2
  # Wine loses the first key outside the keyboard map after it starts; spend
  # it on characters that Shift+Home (clear line) removes again.
  xdotool type --delay 100 "東東"
  sleep 0.3
  xdotool key shift+Home
}

# Whether the probe has told this line (its output has CR LF line ends).
told() { tr -d '\r' <"$out" | grep -qxF -- "$1"; }

wait_for() {  # text-in-output
  for _ in $(seq 150); do grep -qF -- "$1" "$out" && return 0; sleep 0.1; done
  return 1
}

# The probe's exit status (fails after 20 seconds).
wait_exit() {
  for _ in $(seq 200); do
    if ! kill -0 "$probe_pid" 2>/dev/null; then
      wait "$probe_pid"
      return $?
    fi
    sleep 0.1
  done
  kill "$probe_pid" 2>/dev/null || true
  return 124
}

menu_copy() {  # Down presses: 0 for the text, 1 for the text and picture
  xdotool mousemove 100 100 click 1
  sleep 0.2
  xdotool key alt+space
  sleep 0.5
  if [ "$1" = 0 ]; then xdotool key Up Right Return; else xdotool key Up Right Down Return; fi
  sleep 0.8
}

screen_text() { xclip -o -selection clipboard -t UTF8_STRING | tr -d '\r'; }

check_exit() {  # case-name expected-last-line
  local status=0
  wait_exit || status=$?
  if [ "$status" = 0 ] && told "$2"; then pass "$1: exit status 0, \"$2\""; else
    fail "$1: status $status, output: $(tr '\n' '|' <"$out")"
  fi
}

answer_prompts() {
  xdotool type "D"; xdotool key Return
  wait_for "line 1:"
  xdotool type "35.5"; xdotool key Return
  wait_for "line 2:"
}

# ---------------------------------------------------------------------------
# The whole dialogue
# ---------------------------------------------------------------------------

expected_screen=$(cat <<'EOF'
　国土地理院５０ｍメッシュ標高　→　MapInfo 交換形式
　傾斜（傾斜，方向，ラプラシアン）
CD-ROM のドライブ名を入力してください? DY
北端の緯度を入力してください（度）? 北緯３５度
もう一度入力してください
北端の緯度を入力してください（度）? 35.5
計算中
window_probe [84行]:エラー[53]
任意のキーを押してください
EOF
)

whole_dialogue() {  # locale-name [the code page Wine must have]
  local name=dialogue-$1
  start_probe "$name" || return
  # "XYZ", two left, Backspace (X goes), "Q", End, Backspace (Z goes), then
  # overwrite mode from the start: "D" replaces Q  -> "DY"
  xdotool type "XYZ"; xdotool key Left Left BackSpace; xdotool type "Q"
  xdotool key End BackSpace Insert Home; xdotool type "D"; xdotool key Return
  wait_for "line 1: DY" && pass "$name: edited line" || fail "$name: edited line: $(cat "$out")"
  # A field that is not a number is asked again.
  # Under load, Wine now and then loses a key that is outside the keyboard
  # map. The line as typed is read back through the copy command before
  # Enter, and cleared (Shift+Home) and typed again when a character is
  # missing; the number of tries is reported.
  local try
  for try in 1 2 3 4 5; do
    xdotool type --delay 80 "北緯３５度"
    sleep 0.3
    menu_copy 0
    screen_text | grep -qxF "北端の緯度を入力してください（度）? 北緯３５度" && break
    xdotool key shift+Home
  done
  echo "note: $name: the Japanese field typed in $try tries"
  xdotool key Return
  wait_for "line 2: 北緯３５度" && pass "$name: double-byte input" || fail "$name: double-byte input: $(cat "$out")"
  xdotool type "35.5"; xdotool key Return
  wait_for "computed" || fail "$name: computation did not end"
  sleep 0.5

  menu_copy 0
  local shown
  shown=$(screen_text)
  if [ "$shown" = "$expected_screen" ]; then pass "$name: screen text via the system menu"; else
    fail "$name: screen text"; diff <(echo "$expected_screen") <(echo "$shown") || true
  fi
  # The Windows side: Shift-JIS text (code page 932) and Unicode text.
  wine "$reader" 'Z:'"$work/$name.sjis" 'Z:'"$work/$name.utf8" >/dev/null 2>&1 || true
  if [ "$(iconv -f SHIFT_JIS -t UTF-8 "$work/$name.sjis" 2>/dev/null | tr -d '\r')" = "$expected_screen" ]; then
    pass "$name: CF_TEXT is the screen in Shift-JIS"
  else
    fail "$name: CF_TEXT: $(xxd "$work/$name.sjis" | head -3)"
  fi
  [ "$(tr -d '\r' <"$work/$name.utf8")" = "$expected_screen" ] && pass "$name: CF_UNICODETEXT" ||
    fail "$name: CF_UNICODETEXT"

  menu_copy 1
  local geometry size
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  wine "$reader" 'Z:'"$work/$name.p.sjis" 'Z:'"$work/$name.p.utf8" 2>/dev/null | tr -d '\r' >"$work/$name.reader" || true
  size=$(awk '/^picture/ { h = $3 < 0 ? -$3 : $3; print $2 "x" h }' "$work/$name.reader")
  if [ -n "${2:-}" ]; then
    grep -qx "codepage $2" "$work/$name.reader" && pass "$name: Wine's code page is $2" ||
      fail "$name: code page: $(cat "$work/$name.reader")"
  fi
  [ -n "$size" ] && [ "$size" = "$geometry" ] && pass "$name: picture copy of the window's size ($size)" ||
    fail "$name: picture $size, window $geometry"
  [ "$(tr -d '\r' <"$work/$name.p.utf8")" = "$expected_screen" ] && pass "$name: text beside the picture" ||
    fail "$name: text beside the picture"

  # F1 does not end the key wait; a double-click does.
  xdotool key F1
  sleep 0.5
  told reported && fail "$name: F1 ended the key wait" || pass "$name: F1 does not end the key wait"
  xdotool mousemove 200 200 click --repeat 2 --delay 80 1
  wait_for "reported" && pass "$name: double-click ends the key wait" || fail "$name: double-click"
  xdotool key Return
  check_exit "$name" end
}

# ---------------------------------------------------------------------------
# Break and close
# ---------------------------------------------------------------------------

break_in_computation() {
  start_probe break-computation --compute 20000 || return
  answer_prompts
  sleep 1
  # Ctrl+Break this time (Ctrl+C was the break key at the prompt).
  xdotool key ctrl+Break
  sleep 0.8
  told computed && fail "break-computation: the computation was not interrupted"
  xdotool key space
  check_exit break-computation break
}

# How many of 12 pictures of the window, 0.15 s apart, show the caret (a
# bar two pixels wide and one cell high) at cell (column, row), or in the
# first two pixels of that column from that row down (a third argument: the
# number of rows).
caret_samples() {
  local geometry width height seen=0
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  width=$(( ${geometry%x*} / 80 )); height=$(( ${geometry#*x} / 24 ))
  for _ in $(seq 12); do
    sum=$(xwd -silent -id "$window" | xwdtopnm 2>/dev/null |
      pnmcut -left $(($1 * width)) -top $(($2 * height)) -width 2 -height $((${3:-1} * height)) | pamsumm -sum -brief)
    [ "${sum%.*}" -gt 0 ] && seen=$((seen + 1))
    sleep 0.15
  done
  echo "$seen"
}

close_at_prompt() {
  start_probe close-prompt || return
  # The caret blinks at the end of the drive prompt (row 2).
  local column seen
  column=$(printf %s "CD-ROM のドライブ名を入力してください? " | iconv -f UTF-8 -t SHIFT_JIS | wc -c)
  seen=$(caret_samples "$column" 2)
  [ "$seen" -gt 0 ] && [ "$seen" -lt 12 ] && pass "close-prompt: the caret blinks at the cursor ($seen of 12)" ||
    fail "close-prompt: caret seen in $seen of 12 pictures"
  xdotool key alt+F4
  check_exit close-prompt window-gone
}

close_in_computation() {
  start_probe close-computation --compute 20000 || return
  answer_prompts
  sleep 1
  # No caret while the program computes: the cursor is in column 0 from row
  # 5 on (progress lines start with blanks, so nothing else is drawn there).
  local seen
  seen=$(caret_samples 0 5 19)
  [ "$seen" = 0 ] && pass "close-computation: no caret while computing" ||
    fail "close-computation: caret seen in $seen of 12 pictures"
  xdotool key alt+F4
  check_exit close-computation window-gone
  told computed && fail "close-computation: the computation was not interrupted" || true
}

# ---------------------------------------------------------------------------
# The caret and the input method's composition form
# ---------------------------------------------------------------------------

# Over 12 pictures of the window, 0.15 s apart: in how many the rectangle
# (client pixels) is all lit, and in how many anything in it is lit.
lit_samples() {  # left top width height
  local full=0 any=0 sum
  for _ in $(seq 12); do
    sum=$(xwd -silent -id "$window" | xwdtopnm 2>/dev/null |
      pnmcut -left "$1" -top "$2" -width "$3" -height "$4" | pamsumm -sum -brief)
    sum=${sum%.*}
    [ "$sum" -eq $(($3 * $4 * 3 * 255)) ] && full=$((full + 1))
    [ "$sum" -gt 0 ] && any=$((any + 1))
    sleep 0.15
  done
  echo "$full $any"
}

# The probe's last report, once it shows the caret of that size at the cell
# (column, row) of the grid, seen through the view from (view_column,
# view_row), where the probe's model has its cursor too, with the
# composition form forced to the same point in the window's font (16
# pixels); fails after 3 seconds. Sets x and y to the caret's client pixels.
view_column=0
view_row=0
caret_seen() {  # caret-size column row
  local position size style composition font cursor
  x=$((($2 - view_column) * w)); y=$((($3 - view_row) * h))
  for _ in $(seq 30); do
    caret_line=$(tr -d '\r' <"$out" | grep '^caret ' | tail -1)
    read -r _ position size _ style composition _ font _ cursor <<<"$caret_line"
    if [ "$position" = "$x,$y" ] && [ "$size" = "$1" ] && [ "$cursor" = "$x,$y" ] && [ "$composition" = "$x,$y" ] &&
       [ "$style" = 0x22 ] && [ "$font" = 16 ]; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}
caret_report() {  # case-name what caret-size column row
  if caret_seen "$3" "$4" "$5"; then
    pass "$1: $2: caret $3 at cell ($4, $5), the composition there (CFS_POINT|CFS_FORCE_POSITION, font 16)"
  else
    fail "$1: $2: expected a caret $3 at $x,$y (cell $4, $5), last report: $caret_line"
    return 1
  fi
}

caret_and_composition() {
  start_probe caret --caret || return
  wait_for "cell " || { fail "caret: $(cat "$out")"; return 0; }
  local cell samples bar rest full scrolled
  cell=$(told_value cell); w=${cell%x*}; h=${cell#*x}
  view_column=0; view_row=0
  # After thirty lines the prompt "入力? " (6 bytes) is on the last row.
  caret_report caret "insert mode, at the prompt" "2x$h" 6 23
  xdotool type "ab"; xdotool key Left
  caret_report caret "insert mode, moved left" "2x$h" 7 23
  xdotool key End
  caret_report caret "insert mode, at the end" "2x$h" 8 23
  # A blank cell at the cursor: the bar lights its first two columns only.
  samples=$(lit_samples "$x" "$y" 2 "$h"); read -r _ bar <<<"$samples"
  samples=$(lit_samples $((x + 2)) "$y" $((w - 2)) "$h"); read -r _ rest <<<"$samples"
  [ "$bar" -gt 0 ] && [ "$bar" -lt 12 ] && [ "$rest" = 0 ] && pass "caret: the insert caret is a bar ($bar of 12 pictures)" ||
    fail "caret: insert caret: bar in $bar, rest of the cell in $rest of 12 pictures"
  xdotool key Insert
  caret_report caret "overwrite mode" "${w}x$h" 8 23
  samples=$(lit_samples "$x" "$y" "$w" "$h"); read -r full _ <<<"$samples"
  [ "$full" -gt 0 ] && [ "$full" -lt 12 ] && pass "caret: the overwrite caret fills the cell ($full of 12 pictures)" ||
    fail "caret: overwrite caret: the whole cell lit in $full of 12 pictures"
  xdotool key Return
  wait_for "line 1: ab" || fail "caret: first line: $(cat "$out")"
  # The window made smaller, its view scrolled to the bottom right: the
  # caret and the composition follow into the view's coordinates. The
  # prompt is 44 dots and "ｶﾅ? " (48 bytes).
  wait_for "view scrolled" || { fail "caret: $(cat "$out")"; return 0; }
  scrolled=$(told_value "view scrolled"); view_column=${scrolled% *}; view_row=${scrolled#* }
  caret_report caret "after the view scrolled" "2x$h" 48 23
  # A double-byte character (typed again when Wine lost its key).
  local try
  for try in 1 2 3 4 5; do
    xdotool type --delay 80 "東"
    caret_seen "2x$h" 50 23 && break
    xdotool key shift+Home
  done
  echo "note: caret: the double-byte character typed in $try tries"
  caret_report caret "after a double-byte character" "2x$h" 50 23
  xdotool key Left
  caret_report caret "moved back onto it" "2x$h" 48 23
  xdotool key Insert
  caret_report caret "overwrite over a double-byte character" "$((2 * w))x$h" 48 23
  xdotool key Right
  caret_report caret "overwrite at the end" "${w}x$h" 50 23
  xdotool key Return
  check_exit caret end
}

# ---------------------------------------------------------------------------
# Sizes, scroll bars, minimised writes, the picture on the screen
# ---------------------------------------------------------------------------

told_value() { tr -d '\r' <"$out" | sed -n "s/^$1 //p"; }

geometry() {
  start_probe geometry --geometry --compute 30000 || return
  wait_for minimised-write || { fail "geometry: $(cat "$out")"; return; }
  local full larger smaller scrolled restored
  full=$(told_value full); larger=$(told_value larger); smaller=$(told_value smaller)
  scrolled=$(told_value scrolled); restored=$(told_value restored)
  [ "$(told_value origin)" = "0,0" ] && pass "geometry: at the top-left corner" || fail "geometry: origin $(told_value origin)"
  [ "$larger" = "$full" ] && pass "geometry: no larger than the grid ($full)" || fail "geometry: larger $larger, full $full"
  read -r fw fh <<<"$full"
  read -r sw sh columns rows <<<"$smaller"
  if [ "$columns" = $((sw / (fw / 80))) ] && [ "$rows" = $((sh / (fh / 24))) ] && [ "$columns" -lt 80 ] && [ "$rows" -lt 24 ]; then
    pass "geometry: smaller window scrolls in whole cells ($columns x $rows of 80 x 24)"
  else
    fail "geometry: smaller $smaller (full $full)"
  fi
  [ "$scrolled" = "$columns $((24 - rows))" ] && pass "geometry: page right and bottom" || fail "geometry: scrolled $scrolled"
  [ "$restored" = "$full 0 0" ] && pass "geometry: full size again, bars gone" || fail "geometry: restored $restored"
  # What the screen shows is the grid, pixel for pixel, including the row
  # written while the window was minimised.
  menu_copy 1
  wine "$reader" 'Z:'"$work/geometry.sjis" 'Z:'"$work/geometry.utf8" 'Z:'"$work/geometry-picture.ppm" >/dev/null 2>&1 || true
  xwd -silent -id "$window" | xwdtopnm 2>/dev/null >"$work/geometry-screen.ppm"
  cmp -s "$work/geometry-screen.ppm" "$work/geometry-picture.ppm" && pass "geometry: the screen is the grid's picture" ||
    fail "geometry: the screen differs from the grid's picture"
  grep -qF "最小化中に書いた行　ABC" "$work/geometry.utf8" && pass "geometry: written while minimised" ||
    fail "geometry: the row written while minimised is missing"
  xdotool key alt+F4
  check_exit geometry window-gone
}

# ---------------------------------------------------------------------------
# Message boxes
# ---------------------------------------------------------------------------

# Waits for a window named $1 that is not among $2 (ids); prints its id.
new_window() {
  local id
  for _ in $(seq 100); do
    for id in $(xdotool search --name "$1" 2>/dev/null); do
      case " $2 " in *" $id "*) ;; *) echo "$id"; return 0 ;; esac
    done
    sleep 0.1
  done
  return 1
}

close_box() {  # window id
  xdotool mousemove --window "$1" 5 5 click 1
  sleep 0.2
  xdotool key Return
}

boxes() {
  start_probe boxes --boxes || return
  local seen box form caption
  # The console window's own X windows are not boxes.
  seen=$(xdotool search --name '^window_probe$' | tr '\n' ' ')
  for form in error:.EXE break:.EXE fatal: start-up:.EXE; do
    caption=${form#*:}; form=${form%%:*}
    wait_for "box $form" || { fail "boxes: no $form box: $(cat "$out")"; return 0; }
    if box=$(new_window "^window_probe${caption//./\\.}\$" "$seen"); then
      pass "boxes: $form box captioned window_probe$caption"
      seen="$seen $box"
      close_box "$box"
    else
      fail "boxes: no $form box captioned window_probe$caption"
      return 0
    fi
  done
  wait_for "boxes closed" && pass "boxes: every box closed by its OK button" || fail "boxes: $(cat "$out")"
  check_exit boxes "boxes closed"
}

# The clipboard held by another program: the copy command says so in a box.
clipboard_held() {
  start_probe clipboard-held || return
  wine "$reader" --hold 6 >"$work/hold.out" 2>&1 &
  local holder=$! before box
  for _ in $(seq 100); do grep -qs holding "$work/hold.out" && break; sleep 0.1; done
  before=$(xdotool search --name '^window_probe\.EXE$' | tr '\n' ' ')
  menu_copy 0
  if box=$(new_window '^window_probe\.EXE$' "$before"); then
    pass "clipboard-held: the box \"クリップボードをオープンできません\" captioned window_probe.EXE"
    close_box "$box"
  else
    fail "clipboard-held: no box"
  fi
  wait "$holder" || true
  xdotool key alt+F4
  check_exit clipboard-held window-gone
}

# ---------------------------------------------------------------------------
# dovrelt.exe on the sample CD
# ---------------------------------------------------------------------------

# The CD, the Linux program's runs to compare with, and drive r: of the prefix.
prepare_program_runs() {
  "$root/build/make_sample_cd" "$work/cd" --preset tokyo >/dev/null
  mkdir -p "$work/linux" "$work/linux-config"
  # The answers as the window accepts them (the retried field included).
  (cd "$work/linux" &&
    printf 'r:\nabc\n35.70\n35.60\n139.80\n139.65\ntokyo\n\n' | linux_run >run.txt &&
    { printf 'r:\n35.70\n35.60\n139.80\n139.65\ntokyo\n\n' | linux_run >error.txt || [ $? = 1 ]; })  # error 64
  # The screen at the last prompt: without the line end of its answer.
  head -c -2 "$work/linux/run.txt" >"$work/linux/last-prompt.txt"
}
linux_run() { DOVRELT_DRIVES="r:$work/cd" XDG_CONFIG_HOME="$work/linux-config" "$root/build/dovrelt"; }
screen_of() { python3 "$root/tests/windows_window/screen_from_transcript.py" "$1"; }

# Starts dovrelt.exe in folder $work/$1 with neither standard input nor
# output a pipe or a file (so that it opens its window); standard error is a
# file, so that a box nobody expects cannot hang the test.
start_program() {  # folder
  mkdir -p "$work/$1"
  ln -sfn "$work/cd" "$WINEPREFIX/dosdevices/r:"
  out=$work/$1.err
  (cd "$work/$1" && exec wine "$program" </dev/null >/dev/null 2>"$out") &
  probe_pid=$!
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --name '^dovrelt$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { fail "$1: no window"; return 1; }
  sleep 0.5
  xdotool mousemove 100 100 click 1
  sleep 0.3
}

answer() {  # text: typed, then Enter; the next prompt comes at once
  xdotool type --delay 30 "$1"
  xdotool key Return
  sleep 0.5
}

# Waits until the run has come to its last prompt: the work files are
# deleted just before it (fails after 60 seconds).
wait_for_last_prompt() {  # folder
  for _ in $(seq 600); do
    [ -s "$work/$1/tokyo.mid" ] && [ ! -e "$work/$1/tokyo.txt" ] && { sleep 1; return 0; }
    sleep 0.1
  done
  return 1
}

ends_with_mark() { [ "$(tail -c 1 "$1" | xxd -p)" = 1a ]; }

program_run() {
  start_program run || return
  # The drive: "xr:" with the x removed at the start, then "q" typed and
  # rubbed out again -> "r:"
  xdotool type "xr:"; xdotool key Home Delete End; xdotool type "q"; xdotool key BackSpace Return
  sleep 0.5
  answer abc  # not a number: asked again
  answer 35.70; answer 35.60; answer 139.80; answer 139.65; answer tokyo
  wait_for_last_prompt run || { fail "program-run: the run did not come to its last prompt"; return 0; }
  menu_copy 0
  local shown expected
  shown=$(screen_text); expected=$(screen_of "$work/linux/last-prompt.txt")
  if [ "$shown" = "$expected" ]; then pass "program-run: screen text after the run is the Linux run's screen"; else
    fail "program-run: screen text"; diff <(echo "$expected") <(echo "$shown") || true
  fi
  # Closed at the last prompt: the .MIF is still open there.
  xdotool key alt+F4
  local status=0 f same=1
  wait_exit || status=$?
  [ "$status" = 0 ] && pass "program-run: closed at the last prompt, exit status 0" || fail "program-run: exit status $status"
  for f in tokyo.MIF tokyo.mid; do
    cmp -s "$work/linux/$f" "$work/run/$f" || { same=0; fail "program-run: $f differs from the Linux build's"; }
    ends_with_mark "$work/run/$f" || fail "program-run: $f does not end with 0x1A"
  done
  [ $same = 1 ] && pass "program-run: the pair equals the Linux build's ($(wc -c <"$work/run/tokyo.MIF") + $(wc -c <"$work/run/tokyo.mid") bytes)"
  ls "$work/run"/tokyo.txt "$work/run"/tokyo.tmp >/dev/null 2>&1 && fail "program-run: work files left" || true
}

program_error_report() {
  # A second run on the same name: the new .MIF cannot be made.
  start_program run || return
  answer r:; answer 35.70; answer 35.60; answer 139.80; answer 139.65; answer tokyo
  sleep 0.5
  menu_copy 0
  local shown expected
  shown=$(screen_text); expected=$(screen_of "$work/linux/error.txt")
  if [ "$shown" = "$expected" ]; then pass "program-error: the error report on the screen"; else
    fail "program-error: screen text"; diff <(echo "$expected") <(echo "$shown") || true
  fi
  xdotool key space
  local status=0
  wait_exit || status=$?
  [ "$status" = 1 ] && pass "program-error: a key ends the run, exit status 1" || fail "program-error: exit status $status"
  cmp -s "$work/linux/tokyo.MIF" "$work/run/tokyo.MIF" && pass "program-error: the earlier .MIF untouched" ||
    fail "program-error: the earlier .MIF changed"
}

program_break() {
  start_program break || return
  xdotool type "ab"; xdotool key ctrl+c
  sleep 0.8
  menu_copy 0
  local shown expected
  shown=$(screen_text)
  expected=$(head -2 "$work/linux/run.txt" | tr -d '\r'; printf '%s\n%s\n%s' "ＣＤドライブ（ 例　r: ）ab" \
    "中断しました Dovrelt.cpp[19行]" "任意のキーを押してください")
  if [ "$shown" = "$expected" ]; then pass "program-break: Ctrl+C gives the break report"; else
    fail "program-break: screen text"; diff <(echo "$expected") <(echo "$shown") || true
  fi
  xdotool key space
  local status=0
  wait_exit || status=$?
  [ "$status" = 0 ] && pass "program-break: exit status 0" || fail "program-break: exit status $status"
}

program_close_in_calculation() {
  start_program calculation || return
  answer r:; answer 35.70; answer 35.60; answer 139.80; answer 139.65; answer tokyo
  # The .mid grows with the calculation (the whole is 1,868,831 bytes).
  for _ in $(seq 600); do
    [ "$(stat -c %s "$work/calculation/tokyo.mid" 2>/dev/null || echo 0)" -gt 450000 ] && break
    sleep 0.1
  done
  xdotool key alt+F4
  local status=0 f size
  wait_exit || status=$?
  [ "$status" = 0 ] && pass "program-calculation: closed during the calculation, exit status 0" ||
    fail "program-calculation: exit status $status"
  for f in tokyo.MIF tokyo.mid; do
    ends_with_mark "$work/calculation/$f" && pass "program-calculation: $f closed with its 0x1A" ||
      fail "program-calculation: $f does not end with 0x1A"
  done
  cmp -s "$work/linux/tokyo.MIF" "$work/calculation/tokyo.MIF" && pass "program-calculation: the .MIF is whole" ||
    fail "program-calculation: the .MIF differs"
  size=$(($(wc -c <"$work/calculation/tokyo.mid") - 1))
  if [ "$size" -lt $(($(wc -c <"$work/linux/tokyo.mid") - 1)) ] &&
     cmp -s -n "$size" "$work/linux/tokyo.mid" "$work/calculation/tokyo.mid"; then
    pass "program-calculation: the .mid is a beginning of the Linux one ($size bytes)"
  else
    fail "program-calculation: the .mid ($size bytes) is not a shorter beginning of the Linux one"
  fi
}

# ---------------------------------------------------------------------------
# dovrelt.exe as a program of the window subsystem
# ---------------------------------------------------------------------------

# The named windows the X server shows: "id name" a line.
shown_windows() {
  local id
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do echo "$id $(xdotool getwindowname "$id")"; done
}

only_dovrelt_shown() {  # case-name
  local shown
  shown=$(shown_windows)
  if [ "$(grep -c . <<<"$shown")" = 1 ] && [ "${shown#* }" = dovrelt ]; then
    pass "$1: the Dovrelt window is the only window shown"
  else
    fail "$1: windows shown: $(tr '\n' '|' <<<"$shown")"
  fi
}

# Started as from Explorer (start /wait): no console window beside the
# Dovrelt window, the whole dialogue, the pair, exit status 0.
program_started_by_start() {
  mkdir -p "$work/start"
  ln -sfn "$work/cd" "$WINEPREFIX/dosdevices/r:"
  out=$work/start.err
  # start /unix would start it in the program's own folder; /d names the
  # folder, as a shortcut's "start in" does.
  (cd "$work/start" && exec wine start /d "$(winepath -w "$work/start")" /wait /unix "$program" \
    </dev/null >/dev/null 2>"$out") &
  probe_pid=$!
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^dovrelt$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { fail "start: no window"; return 1; }
  sleep 1
  only_dovrelt_shown start
  xdotool mousemove 100 100 click 1
  sleep 0.3
  answer r:; answer 35.70; answer 35.60; answer 139.80; answer 139.65; answer tokyo
  wait_for_last_prompt start || { fail "start: the run did not come to its last prompt"; return 0; }
  only_dovrelt_shown "start, at the last prompt"
  xdotool key Return
  local status=0 f same=1
  wait_exit || status=$?
  [ "$status" = 0 ] && pass "start: the last prompt answered, exit status 0" || fail "start: exit status $status"
  for f in tokyo.MIF tokyo.mid; do
    cmp -s "$work/linux/$f" "$work/start/$f" || { same=0; fail "start: $f differs from the Linux build's"; }
  done
  [ $same = 1 ] && pass "start: the pair equals the Linux build's"
}

# Redirected from a file and through pipes: the plain stream, no window, the
# Linux transcript and pair, the Linux exit status.
program_redirected() {
  printf 'r:\nabc\n35.70\n35.60\n139.80\n139.65\ntokyo\n\n' >"$work/answers.txt"
  ln -sfn "$work/cd" "$WINEPREFIX/dosdevices/r:"
  local form status seen f
  for form in file pipe; do
    mkdir -p "$work/redirect-$form"
    if [ $form = file ]; then
      (cd "$work/redirect-$form" && exec wine "$program" <"$work/answers.txt" >transcript.txt 2>err.txt) &
    else
      (cd "$work/redirect-$form" && cat "$work/answers.txt" | wine "$program" 2>err.txt | cat >transcript.txt
       exit "${PIPESTATUS[1]}") &
    fi
    probe_pid=$!
    seen=""
    while kill -0 "$probe_pid" 2>/dev/null; do
      seen+=$(shown_windows)
      sleep 0.2
    done
    status=0
    wait "$probe_pid" || status=$?
    [ -z "$seen" ] && pass "redirect-$form: no window shown" || fail "redirect-$form: windows shown: $(tr '\n' '|' <<<"$seen")"
    [ "$status" = 0 ] && pass "redirect-$form: exit status 0, as on Linux" || fail "redirect-$form: exit status $status"
    cmp -s "$work/linux/run.txt" "$work/redirect-$form/transcript.txt" &&
      pass "redirect-$form: the transcript equals the Linux one" || fail "redirect-$form: the transcript differs"
    for f in tokyo.MIF tokyo.mid; do
      cmp -s "$work/linux/$f" "$work/redirect-$form/$f" && pass "redirect-$form: $f equals the Linux build's" ||
        fail "redirect-$form: $f differs"
    done
  done
  probe_pid=""
}

# --version and a wrong argument, started as from Explorer: a box each (no
# console to write to), the exit statuses of the command line.
program_command_line_boxes() {
  local argument expected box status
  for argument in --version:0 --bogus:2; do
    expected=${argument#*:}; argument=${argument%%:*}
    (cd "$work" && exec wine start /wait /unix "$program" "$argument" </dev/null >/dev/null 2>&1) &
    probe_pid=$!
    if box=$(new_window '^dovrelt\.EXE$' ""); then
      pass "command line $argument: a box captioned dovrelt.EXE"
      close_box "$box"
    else
      fail "command line $argument: no box"
    fi
    status=0
    wait_exit || status=$?
    [ "$status" = "$expected" ] && pass "command line $argument: exit status $expected" ||
      fail "command line $argument: exit status $status"
  done
  probe_pid=""
}

# One case; a probe left running by a failed case is ended with it.
# DOVRELT_WINDOW_CASES, when set, names the cases to run (blank-separated).
run_case() {
  case " ${DOVRELT_WINDOW_CASES:-$1} " in *" $1 "*) ;; *) return 0 ;; esac
  "$@" || fail "$1 stopped early"
  if [ -n "${probe_pid:-}" ] && kill -0 "$probe_pid" 2>/dev/null; then
    kill "$probe_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
  fi
  probe_pid=""
}

use_prefix c
export LANG=C.UTF-8
prepare_program_runs
run_case program_run
run_case program_error_report
run_case program_break
run_case program_close_in_calculation
run_case program_started_by_start
run_case program_redirected
run_case program_command_line_boxes
run_case caret_and_composition
run_case boxes
run_case clipboard_held
run_case geometry
run_case whole_dialogue c
run_case break_in_computation
run_case close_at_prompt
run_case close_in_computation

# The same dialogue under a Japanese locale (Wine's code page then is 932).
mkdir -p "$build/locale"
[ -d "$build/locale/ja_JP.UTF-8" ] || localedef -i ja_JP -f UTF-8 "$build/locale/ja_JP.UTF-8" 2>/dev/null || true
export LOCPATH=$build/locale LANG=ja_JP.UTF-8
use_prefix ja
run_case whole_dialogue ja 932

if [ "$failures" -gt 0 ]; then
  echo "$failures window check(s) failed"
  exit 1
fi
echo "all window checks passed"
