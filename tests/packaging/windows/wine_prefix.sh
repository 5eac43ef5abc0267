# A Wine prefix of the test's own, headless, removed with its wineserver when
# the test ends; and the helpers the packaging tests share. Sourced by the
# tests of this folder, which set `work` (a scratch folder) first.
#
#   reg_value KEY NAME       the data of a registry value (fails when missing)
#   reg_has_key KEY          whether a key exists
#   wait_for_programs        waits until the test's programs have ended (fails
#                            after two minutes)
#   fail WHAT                notes a failure (the test ends with status 1)
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
# No Mono or Gecko installer prompts, and no menu entries of the tester's own
# desktop made from the shortcuts an installer writes.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Names with Japanese characters reach Wine's programs as they are.
export LANG=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
wineboot --init >/dev/null 2>&1
wineserver -w
# The prefix's server and Wine's services are up before the test's first
# program and stay up until the trap ends them: no program of the test starts
# while a server is starting or ending, and the test waits for its own
# programs only (wait_for_programs), not for a server's end.
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1

status=0
fail() { echo "FAIL: $*"; status=1; }

# The names of the Windows programs of the test still running in this prefix,
# one a line: every program but Wine's own services.
test_programs() {
  local process name
  for process in /proc/[0-9]*; do
    grep -qzxF "WINEPREFIX=$WINEPREFIX" "$process/environ" 2>/dev/null || continue
    name=$(cat "$process/comm" 2>/dev/null) || continue
    case $name in
      services.exe | winedevice.exe | plugplay.exe | svchost.exe | explorer.exe | rpcss.exe) ;;
      *.exe) echo "$name" ;;
    esac
  done
  return 0
}

# Waits until the test's programs have ended, those they started on their own
# too (an uninstaller's copy of itself).
wait_for_programs() {
  local _ running
  for _ in $(seq 600); do
    running=$(test_programs)
    [ -n "$running" ] || return 0
    sleep 0.2
  done
  fail "after two minutes these still run: $(xargs <<<"$running")"
}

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
