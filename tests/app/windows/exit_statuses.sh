#!/usr/bin/env bash
# The exit status of the Windows program under Wine, one row per way a run
# ends in plain-stream mode, against the table of README.md and against the
# Linux program given the same row. (The window's own ways out, closed at a
# prompt or during the calculation, are scripts/test-window.sh's.)
#
#   exit_statuses.sh LINUX_BUILD_DIR WINDOWS_DOVRELT_EXE
set -euo pipefail
linux=$1
exe=$2
: "${WINEPREFIX:?the Windows tests run in a prefix of their own}"
# Drives t: and u: of the prefix, letters of this test's own: other tests
# of the suite share the prefix and use r:, at the same time.
work=$(mktemp -d)
trap 'rm -f "$WINEPREFIX/dosdevices/t:" "$WINEPREFIX/dosdevices/u:"; rm -rf "$work"' EXIT
"$linux/make_sample_cd" "$work/cd" --sheets 533945 >/dev/null
"$linux/make_sample_cd" "$work/big" --block 533900 12x1 >/dev/null
ln -sfn "$work/cd" "$WINEPREFIX/dosdevices/t:"
ln -sfn "$work/big" "$WINEPREFIX/dosdevices/u:"
window='35.70\n35.69\n139.70\n139.69\n'

# way | expected status | standard input | argument | DOVRELT_OUTPUT_BUFFER | file made first
rows=(
  "normal end|0|t:\n${window}out\n\n|||"
  "window too large, the program's own end|0|u:\n36.2505\n35.3335\n139.0009\n139.0003\nout\n\n|||"
  "error 72: a wrong drive|1|q:\n${window}out\n\n|||"
  "error 64: the .MIF exists|1|t:\n${window}out\n\n|||out.MIF"
  "error 6: no data in the window|1|t:\n35.1\n35.0\n139.9\n139.8\nout\n\n|||"
  "error, then the input ends at the key wait|1|q:\n${window}out\n|||"
  "input ends at a window prompt|3|t:\n35.75\n|||"
  "input ends at the last prompt|3|t:\n${window}out\n|||"
  "refused limits asked again until the input ends|3|t:\n35.7\n35.7\n35.7\n35.7\n|||"
  "--help|0||--help||"
  "an unknown argument|2||--bogus||"
  "an output buffer that is no size|2|t:\n${window}out\n\n||2G|"
)

run_row() {  # side folder input argument buffer existing
  local side=$1 folder=$2 input=$3 argument=$4 buffer=$5 existing=$6
  rm -rf "$folder"; mkdir -p "$folder/config"
  [ -z "$existing" ] || printf 'kept\r\n' >"$folder/$existing"
  local args=()
  [ -z "$argument" ] || args=("$argument")
  # The input comes from a file: a run that ends before it reads (a refused
  # setting) would otherwise leave a pipe writer's SIGPIPE as its status.
  printf "$input" >"$folder/input.txt"
  local status=0
  if [ "$side" = linux ]; then
    (cd "$folder" && env DOVRELT_DRIVES="t:$work/cd;u:$work/big" XDG_CONFIG_HOME="$folder/config" \
      ${buffer:+DOVRELT_OUTPUT_BUFFER=$buffer} "$linux/dovrelt" "${args[@]}" <input.txt >transcript.txt 2>&1) || status=$?
  else
    # The error record in a key of this test's own: the suite's tests share
    # the prefix's registry, and one of them reads the default key.
    (cd "$folder" && env DOVRELT_ERROR_RECORD='Software\Dovrelt\Test\ExitStatuses' ${buffer:+DOVRELT_OUTPUT_BUFFER=$buffer} \
      wine "$exe" "${args[@]}" <input.txt >transcript.txt 2>&1) || status=$?
  fi
  echo "$status"
}

failures=0
for row in "${rows[@]}"; do
  IFS='|' read -r way expected input argument buffer existing <<<"$row"
  windows=$(run_row windows "$work/windows" "$input" "$argument" "$buffer" "$existing")
  linux_status=$(run_row linux "$work/linux" "$input" "$argument" "$buffer" "$existing")
  if [ "$windows" = "$expected" ] && [ "$linux_status" = "$expected" ]; then
    echo "ok: $way: $expected"
  else
    echo "FAILED: $way: expected $expected, dovrelt.exe $windows, Linux dovrelt $linux_status"
    sed 's/^/  | /' "$work/windows/transcript.txt" | tail -5
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ] || { echo "$failures exit status row(s) failed"; exit 1; }
echo "every exit status as in the table"
