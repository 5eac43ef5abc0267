#!/usr/bin/env bash
# The portable zip in a Wine prefix of its own: it holds one folder of the
# release's name with the program, its message DLL, the README, the licence
# and the two setting scripts; unpacked into a folder with a Japanese name,
# blanks and brackets, the program runs from there and its error reports have
# no text until set-message-folder.cmd has named that folder (RuntimeFolder
# of the current user), and then show the DLL's text; remove-message-folder.cmd
# takes the setting away only while it names its own folder.
#
#   portable_zip_test.sh RELEASE.zip RELEASE-NAME
set -euo pipefail
source "$(dirname "$0")/../../../scripts/wine_fixed_layout.sh"
zip=$1
name=$2
[ -f "$zip" ] || { echo "no zip $zip (cmake --build build-windows --target portable-zip)"; exit 1; }
work=$(mktemp -d)
source "$(dirname "$0")/wine_prefix.sh"
build=$(dirname "$zip")
environment='HKCU\Software\Dovrelt\Environment'

expected="$name/ $name/LICENSE.txt $name/README.md $name/README.txt $name/dovrelt-messages.dll $name/dovrelt.exe \
$name/remove-message-folder.cmd $name/set-message-folder.cmd"
listed=$(cmake -E tar tf "$zip" | sort | xargs)
[ "$listed" = "$expected" ] || fail "the zip holds [$listed], not [$expected]"

# unpack WINDOWS-FOLDER: the zip's folder inside it, as a Windows path.
unpack() {
  local at
  at=$(winepath -u "$1")
  mkdir -p "$at"
  (cd "$at" && cmake -E tar xf "$zip")
  printf '%s\\%s\\' "$1" "$name"
}
copy=$(unpack 'C:\users\Public\ポータブル版 (x86)')
copy_linux=$(winepath -u "$copy")
cmp -s "$copy_linux/dovrelt.exe" "$build/dovrelt.exe" || fail "the zip's dovrelt.exe is not the built one"
cmp -s "$copy_linux/dovrelt-messages.dll" "$build/dovrelt-messages.dll" || fail "the zip's DLL is not the built one"
for script in set-message-folder.cmd remove-message-folder.cmd; do
  grep -q $'\r$' "$copy_linux/$script" || fail "$script has no CR LF line ends"
done

# Without the setting: the report has no text row.
scratch="$work/run"
mkdir -p "$scratch"
row=$(report_text_row "${copy}dovrelt.exe" "$scratch")
[ "$row" = '任意のキーを押してください' ] || fail "without the setting the row after the report is [$row]"

# set-message-folder.cmd names its folder; the report then has its text.
wine cmd /c call "${copy}set-message-folder.cmd" /q >/dev/null 2>&1 || fail "set-message-folder.cmd failed"
[ "$(reg_value "$environment" RuntimeFolder)" = "$copy" ] ||
  fail "RuntimeFolder is [$(reg_value "$environment" RuntimeFolder || true)], not [$copy]"
row=$(report_text_row "${copy}dovrelt.exe" "$scratch")
[ "$row" = "$report_text" ] || fail "with the setting the row after the report is [$row], not [$report_text]"

# remove-message-folder.cmd leaves another folder's setting alone and takes
# its own away. (The copy has a name in ASCII: cmd reads reg's answer in the
# console's code page, which under Wine's C.UTF-8 has no Japanese.)
other=$(unpack 'C:\Portable copy (x86)')
wine reg add "$environment" /v RuntimeFolder /t REG_SZ /d 'C:\elsewhere\' /f >/dev/null 2>&1
wine cmd /c call "${other}remove-message-folder.cmd" /q >/dev/null 2>&1 || fail "remove-message-folder.cmd failed"
[ "$(reg_value "$environment" RuntimeFolder)" = 'C:\elsewhere\' ] || fail "remove-message-folder.cmd took another folder's setting"
wine cmd /c call "${other}set-message-folder.cmd" /q >/dev/null 2>&1 || fail "set-message-folder.cmd failed in $other"
[ "$(reg_value "$environment" RuntimeFolder)" = "$other" ] || fail "RuntimeFolder does not name $other"
wine cmd /c call "${other}remove-message-folder.cmd" /q >/dev/null 2>&1 || fail "remove-message-folder.cmd failed"
! reg_value "$environment" RuntimeFolder >/dev/null || fail "remove-message-folder.cmd left its own setting"

[ $status -eq 0 ] && echo "the portable copy finds its texts through set-message-folder.cmd"
exit $status
