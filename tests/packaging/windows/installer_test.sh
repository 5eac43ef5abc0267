#!/usr/bin/env bash
# The installer (its version resource of the project's version), run
# silently in a Wine prefix of its own, once for all users and once for the
# current user: the files are where it says, the
# Start-menu shortcut starts the program in the Documents folder, the list of
# installed programs has an entry with the version, RuntimeFolder names the
# folder, and the installed dovrelt.exe shows an error report with the
# message DLL's text. Then the uninstaller, run silently as the list entry
# says: the files, the shortcut, the entry and RuntimeFolder are gone, a file
# the user put in the folder stays, and the error record stays unless
# /RemoveErrorRecord asks for it to go; while the program runs, the
# uninstaller removes nothing. Last, a folder given with /D=, and the
# installer run again as an update: same mode, same folder, one copy.
#
#   installer_test.sh SETUP.exe VERSION
set -euo pipefail
source "$(dirname "$0")/../../../scripts/wine_fixed_layout.sh"
setup=$1
version=$2
[ -f "$setup" ] || { echo "no installer $setup (cmake --build build-windows --target installer)"; exit 1; }
work=$(mktemp -d)
source "$(dirname "$0")/wine_prefix.sh"
drive_c="$WINEPREFIX/drive_c"
build=$(dirname "$setup")

installed_files='LICENSE.txt README.md README.txt dovrelt-messages.dll dovrelt.exe uninstall.exe'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Dovrelt'
user_profile=$(wine cmd /c 'echo %USERPROFILE%' | tr -d '\r')

# lnk_field FILE FIELD: a field of a shell link (target, workdir).
lnk_field() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
flags = struct.unpack_from('<I', data, 0x14)[0]
at = 0x4C
if flags & 0x1:  # the item id list
    at += 2 + struct.unpack_from('<H', data, at)[0]
fields = {}
if flags & 0x2:  # the link info, with the target's local path
    size, _, _, _, base = struct.unpack_from('<IIIII', data, at)
    fields['target'] = data[at + base:data.index(b'\0', at + base)].decode('latin-1')
    at += size
for bit, name in [(0x4, 'name'), (0x8, 'relative'), (0x10, 'workdir'), (0x20, 'arguments'), (0x40, 'icon')]:
    if flags & bit:
        count = struct.unpack_from('<H', data, at)[0]
        at += 2
        if flags & 0x80:
            text, at = data[at:at + 2 * count].decode('utf-16-le'), at + 2 * count
        else:
            text, at = data[at:at + count].decode('latin-1'), at + count
        fields[name] = text.rstrip('\0')
print(fields.get(sys.argv[2], ''))
PY
}

# The setup program's own version resource (VS_FIXEDFILEINFO, after its
# signature 0xFEEF04BD) carries the version too.
fixed=$(python3 - "$setup" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = data.find(struct.pack('<I', 0xFEEF04BD))
if at < 0:
    sys.exit('no version resource')
ms, ls = struct.unpack_from('<II', data, at + 8)
print('%d.%d.%d.%d' % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))
PY
) || true
quad=$version
while [ "$(tr -cd . <<<"$quad" | wc -c)" -lt 3 ]; do quad=$quad.0; done
[ "$fixed" = "$quad" ] || fail "the setup program's version resource is [$fixed], not $quad"

for mode in AllUsers CurrentUser; do
  echo "== $mode"
  if [ $mode = AllUsers ]; then
    root=HKLM
    folder_windows='C:\Program Files\Dovrelt'
    start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
    documents='C:\users\Public\Documents'
    uninstall_options=''
  else
    root=HKCU
    folder_windows="$user_profile"'\AppData\Local\Programs\Dovrelt'
    start_menu="$(winepath -u "$user_profile" | sed 's:/$::')/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
    documents="$user_profile"'\Documents'
    uninstall_options='/RemoveErrorRecord'
  fi
  key_list="${root}${uninstall_key#HKLM}"
  folder=$(winepath -u "$folder_windows" | sed 's:/$::')

  wine "$setup" /S /$mode >/dev/null 2>&1 || fail "$mode: the installer failed"

  # The files, exactly, and the program as built.
  [ "$(ls "$folder" 2>/dev/null | sort | xargs)" = "$installed_files" ] ||
    fail "$mode: $folder holds [$(ls "$folder" 2>/dev/null | xargs)], not [$installed_files]"
  cmp -s "$folder/dovrelt.exe" "$build/dovrelt.exe" || fail "$mode: the installed dovrelt.exe is not the built one"
  cmp -s "$folder/dovrelt-messages.dll" "$build/dovrelt-messages.dll" || fail "$mode: the installed DLL is not the built one"
  head -c 3 "$folder/README.txt" | cmp -s - <(printf '\xEF\xBB\xBF') || fail "$mode: README.txt does not start with its UTF-8 mark"
  grep -q '日本語' "$folder/README.txt" || fail "$mode: README.txt has no Japanese part"

  # The error texts' folder, in the key of the mode.
  [ "$(reg_value "$root\\Software\\Dovrelt\\Environment" RuntimeFolder)" = "$folder_windows\\" ] ||
    fail "$mode: RuntimeFolder is [$(reg_value "$root\\Software\\Dovrelt\\Environment" RuntimeFolder || true)]"

  # The shortcut.
  link="$start_menu/Dovrelt.lnk"
  if [ -f "$link" ]; then
    [ "$(lnk_field "$link" target)" = "$folder_windows\\dovrelt.exe" ] || fail "$mode: the shortcut targets $(lnk_field "$link" target)"
    [ "$(lnk_field "$link" workdir)" = "$documents" ] || fail "$mode: the shortcut starts in $(lnk_field "$link" workdir)"
  else
    fail "$mode: no shortcut $link"
  fi

  # The list entry.
  [ "$(reg_value "$key_list" DisplayName)" = Dovrelt ] || fail "$mode: no list entry named Dovrelt"
  [ "$(reg_value "$key_list" DisplayVersion)" = "$version" ] || fail "$mode: the entry's version is not $version"
  [ "$(reg_value "$key_list" InstallLocation)" = "$folder_windows" ] || fail "$mode: the entry's folder is wrong"
  quiet=$(reg_value "$key_list" QuietUninstallString) || fail "$mode: the entry has no QuietUninstallString"
  [ "$quiet" = "\"$folder_windows\\uninstall.exe\" /$mode /S" ] || fail "$mode: QuietUninstallString is [$quiet]"

  # The installed program finds its texts.
  scratch="$work/run-$mode"
  mkdir -p "$scratch"
  row=$(report_text_row "$folder_windows\\dovrelt.exe" "$scratch")
  [ "$row" = "$report_text" ] || fail "$mode: the row after the error report is [$row], not [$report_text]"
  reg_has_key 'HKCU\Software\Dovrelt\ErrorRecord' || fail "$mode: the error report left no record"

  # While the program runs the uninstaller removes nothing and says so in
  # its status. (Run in place, with _?= as its last word, to have that
  # status; _?= takes no quotes, so this is tried where the folder's name has
  # no blank: for the current user.)
  if [ $mode = CurrentUser ]; then
    mkfifo "$work/held-input"
    wine "$folder_windows\\dovrelt.exe" <"$work/held-input" >"$work/held-output" 2>/dev/null &
    running=$!
    exec 9>"$work/held-input"
    for _ in $(seq 100); do
      grep -q 'ＣＤドライブ' "$work/held-output" 2>/dev/null && break
      sleep 0.2
    done
    uninstall_status=0
    wine "$folder_windows\\uninstall.exe" /$mode /S "_?=$folder_windows" >/dev/null 2>&1 || uninstall_status=$?
    [ $uninstall_status -eq 2 ] || fail "$mode: the uninstaller's status while the program ran is $uninstall_status, not 2"
    [ "$(ls "$folder" 2>/dev/null | sort | xargs)" = "$installed_files" ] || fail "$mode: files went while the program ran"
    reg_has_key "$key_list" || fail "$mode: the list entry went while the program ran"
    exec 9>&-  # the end of its input ends the program
    wait $running 2>/dev/null || true
  fi

  # Uninstalled silently, as the list entry says (the uninstaller copies
  # itself away and goes on alone: the test waits for the copy).
  echo "made by the user" >"$folder/my-notes.txt"
  wine "$folder_windows\\uninstall.exe" /$mode /S $uninstall_options >/dev/null 2>&1 || fail "$mode: the uninstaller failed"
  wait_for_programs
  [ "$(ls "$folder" 2>/dev/null | xargs)" = my-notes.txt ] || fail "$mode: $folder holds [$(ls "$folder" 2>/dev/null | xargs)] after the uninstall"
  [ ! -e "$link" ] || fail "$mode: the shortcut is still there"
  ! reg_has_key "$key_list" || fail "$mode: the list entry is still there"
  ! reg_value "$root\\Software\\Dovrelt\\Environment" RuntimeFolder >/dev/null || fail "$mode: RuntimeFolder is still there"
  ! reg_has_key "$root\\Software\\Dovrelt\\Environment" || fail "$mode: the emptied environment key is still there"
  if [ -z "$uninstall_options" ]; then
    reg_has_key 'HKCU\Software\Dovrelt\ErrorRecord' || fail "$mode: the error record went with the program"
  else
    ! reg_has_key 'HKCU\Software\Dovrelt' || fail "$mode: /RemoveErrorRecord left the error record"
  fi
  rm -f "$folder/my-notes.txt"
done

# A folder of the administrator's choice (/D=), and the installer run once
# more without options, as an update: the same mode and folder, one copy.
echo "== /D= and an update"
folder_windows='C:\Tools\Dovrelt'
folder=$(winepath -u "$folder_windows" | sed 's:/$::')
key_list="HKCU${uninstall_key#HKLM}"
wine "$setup" /S /CurrentUser "/D=$folder_windows" >/dev/null 2>&1 || fail "/D=: the installer failed"
[ "$(ls "$folder" 2>/dev/null | sort | xargs)" = "$installed_files" ] || fail "/D=: $folder holds [$(ls "$folder" 2>/dev/null | xargs)]"
wine "$setup" /S >/dev/null 2>&1 || fail "update: the installer failed"
[ "$(reg_value 'HKCU\Software\Dovrelt\Environment' RuntimeFolder)" = "$folder_windows\\" ] || fail "update: RuntimeFolder moved"
[ "$(reg_value "$key_list" InstallLocation)" = "$folder_windows" ] || fail "update: the entry's folder moved"
! reg_has_key "${uninstall_key}" || fail "update: a second entry, for all users"
[ ! -e "$drive_c/Program Files/Dovrelt/dovrelt.exe" ] || fail "update: a second copy in Program Files"
wine "$folder_windows\\uninstall.exe" /CurrentUser /S >/dev/null 2>&1 || fail "/D=: the uninstaller failed"
wait_for_programs
[ ! -e "$folder" ] || fail "/D=: $folder is still there after the uninstall"

[ $status -eq 0 ] && echo "installed, ran and uninstalled for all users, for the current user and in a folder of one's choice"
exit $status
