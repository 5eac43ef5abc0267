# A Wine prefix of the test's own, headless, removed with its wineserver when
# the test ends; and the helpers the packaging tests share. Sourced by the
# tests of this folder, which set `work` (a scratch folder) first.
#
#   reg_value KEY NAME       the data of a registry value (fails when missing)
#   reg_has_key KEY          whether a key exists
#   fail WHAT                notes a failure (the test ends with status 1)
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
# Names with Japanese characters reach Wine's programs as they are.
export LANG=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
wineboot --init >/dev/null 2>&1
wineserver -w

status=0
fail() { echo "FAIL: $*"; status=1; }

# The value is read from an export of the key (UTF-16, so that names outside
# the ANSI code page come through; reg query's answer on a pipe is in it).
reg_value() {  # key, value name
  local export="$work/export.reg"
  rm -f "$export"
  wine reg export "$1" "$(winepath -w "$export")" /y >/dev/null 2>&1 || return 1
  iconv -f UTF-16 -t UTF-8 "$export" | tr -d '\r' | python3 -c '
import re, sys
key, name = sys.argv[1].lower(), sys.argv[2]
section = None
for line in sys.stdin:
    line = line.rstrip("\n")
    if line.startswith("["):
        section = line[1:-1].lower()
        continue
    prefix = "\"" + name + "\"="
    if section == key and line.startswith(prefix):
        data = line[len(prefix):]
        if data.startswith("\""):
            data = re.sub(r"\\(.)", r"\1", data[1:-1])
        print(data)
        sys.exit(0 if data else 1)
sys.exit(1)' "$(wine_long_key "$1")" "$2"
}

# HKLM\x -> HKEY_LOCAL_MACHINE\x, as an export names its sections.
wine_long_key() {
  case $1 in
    HKLM\\*) printf 'HKEY_LOCAL_MACHINE\\%s' "${1#HKLM\\}" ;;
    HKCU\\*) printf 'HKEY_CURRENT_USER\\%s' "${1#HKCU\\}" ;;
    *) printf '%s' "$1" ;;
  esac
}

reg_has_key() { wine reg query "$1" >/dev/null 2>&1; }

# The error the tests provoke: a CD drive that does not exist (q:), met when
# the sheet index is opened. Under Wine that is "file not found", error 63;
# its text from dovrelt-messages.dll is "ファイルが見つかりません".
run_answers=$'q:\n35.70\n35.60\n139.80\n139.65\nprobe\n\n'
report_line=']:エラー[63]'  # after the module and the line
report_text='ファイルが見つかりません'

# report_text_row PROGRAM FOLDER: the row after the error report's line when
# PROGRAM (a Windows path) runs in plain-stream mode in FOLDER (a Linux path).
report_text_row() {
  local transcript
  transcript=$(cd "$2" && printf '%s' "$run_answers" | wine "$1" 2>/dev/null | tr -d '\r')
  rm -f "$2"/probe.*
  printf '%s\n' "$transcript" | grep -qF "$report_line" || { echo "(no report line)"; return; }
  printf '%s\n' "$transcript" | grep -A1 -F "$report_line" | sed -n 2p
}
